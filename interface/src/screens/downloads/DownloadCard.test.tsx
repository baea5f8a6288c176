import { cleanup, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { DownloadItem } from '../../downloads/downloadManager';
import { renderScreen } from '../testing/renderScreen';
import { DownloadCard } from './DownloadCard';

afterEach(cleanup);

const base: DownloadItem = {
  id: 'file-1',
  slug: 'the-kid',
  title: 'پسربچه',
  originalTitle: null,
  posterUrl: null,
  type: 'series',
  season: 2,
  episode: 7,
  quality: '720p',
  audioLabel: 'زیرنویس‌دار',
  fileId: 'file-1',
  localUri: 'cinavo://localhost/__downloads/a.mp4',
  fileName: 'a.mp4',
  bytesWritten: 0,
  totalBytes: null,
  status: 'downloading',
  error: null,
  createdAt: '2026-12-15T10:00:00.000Z',
  completedAt: null,
};

function renderCard(item: DownloadItem) {
  renderScreen(() => <DownloadCard item={item} />);
  return screen.getByRole('article');
}

describe('download card', () => {
  it.each([
    ['finished', { status: 'completed' }, 'آمادهٔ پخش آفلاین', null],
    ['paused', { status: 'paused', bytesWritten: 250, totalBytes: 1000 }, 'دانلود متوقف شده', '25'],
    ['failed with a message', { status: 'error', error: 'اتصال قطع شد.' }, 'اتصال قطع شد.', null],
    ['failed without a message', { status: 'error', error: null }, 'دانلود ناموفق بود', null],
    ['a quarter written', { bytesWritten: 250, totalBytes: 1000 }, '۲۵٪ · ۱ مگابایت از ۱ مگابایت', '25'],
    ['more written than announced', { bytesWritten: 3000, totalBytes: 1000 }, '۱۰۰٪ · ۱ مگابایت از ۱ مگابایت', '100'],
    ['written with no total', { bytesWritten: 1_610_612_736 }, '۱٫۵ گیگابایت دانلود شده', '0'],
    ['nothing written yet', {}, 'در حال شروع دانلود…', '0'],
  ] as const)('%s reads its status line and progress', (_case, change, line, progress) => {
    const card = renderCard({ ...base, ...change });
    expect(within(card).getByText(line)).toBeTruthy();
    const bar = within(card).queryByRole('progressbar');
    expect(bar?.getAttribute('aria-valuenow') ?? null).toBe(progress);
  });

  it('names the episode or the film in the detail line', () => {
    renderCard(base);
    expect(screen.getByText('فصل ۲ · قسمت ۷ · 720p · زیرنویس‌دار')).toBeTruthy();
    cleanup();
    renderCard({ ...base, type: 'movie', season: undefined, episode: undefined, audioLabel: 'زبان اصلی' });
    expect(screen.getByText('فیلم · 720p · زبان اصلی')).toBeTruthy();
  });

  it.each([
    ['downloading', 'توقف دانلود', 'توقف'],
    ['paused', 'ادامه دانلود', 'ادامه دانلود'],
    ['error', 'ادامه دانلود', 'ادامه دانلود'],
    ['completed', 'پخش آفلاین پسربچه', 'پخش آفلاین'],
  ] as const)('a %s item offers %s beside its delete button', (status, label, text) => {
    const card = renderCard({ ...base, status });
    expect(within(card).getByRole('button', { name: label }).textContent).toBe(text);
    expect(within(card).getByRole('button', { name: 'حذف دانلود پسربچه' })).toBeTruthy();
  });
});
