import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { mapTitle } from '../client/titles';
import { renderScreen } from '../screens/testing/renderScreen';
import { DownloadButton } from './DownloadButton';

afterEach(cleanup);

const variant = {
  audio_type: 'dubbed',
  qualities: [
    {
      quality: '1080p',
      titles: [{ title: 'main', files: [{ id: 'f-1', download_url: '/media/a.mkv', size_bytes: 1_610_612_736 }] }],
    },
  ],
};
const film = mapTitle({
  slug: 'the-kid',
  type: 'movie',
  title: 'The Kid',
  persian_title: 'پسربچه',
  downloads: [variant],
});
const emptyFilm = mapTitle({ slug: 'empty', type: 'movie', title: 'Empty', downloads: [] });
const series = mapTitle({
  slug: 'the-show',
  type: 'series',
  title: 'The Show',
  downloads: [{ season: 1, episodes: [{ episode: 2, audio_variants: [variant] }] }],
});

describe('download button', () => {
  it.each([
    ['a film without files', emptyFilm, undefined, undefined],
    ['an episode the tree lacks', series, 1, 3],
    ['a season the tree lacks', series, 2, 2],
    ['a series without an episode', series, undefined, undefined],
  ])('is not drawn for %s', (_case, title, season, episode) => {
    const { container } = renderScreen(() => <DownloadButton title={title} season={season} episode={episode} />);
    expect(container.innerHTML).toBe('');
  });

  it('opens the choice sheet for an episode and closes it on Escape', () => {
    renderScreen(() => <DownloadButton title={series} season={1} episode={2} compact />);
    fireEvent.click(screen.getByRole('button', { name: 'دانلود قسمت ۲' }));
    const sheet = screen.getByRole('dialog', { name: 'انتخاب کیفیت دانلود' });
    expect(screen.getByText('The Show · فصل ۱، قسمت ۲')).toBeTruthy();
    const row = screen.getByRole('button', { name: 'دانلود 1080p · دوبله فارسی، ۱٫۵ گیگابایت' });
    expect(row.textContent).toContain('۱٫۵ گیگابایت');
    fireEvent.keyDown(sheet, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a film has the full button', () => {
    renderScreen(() => <DownloadButton title={film} />);
    expect(screen.getByRole('button', { name: 'دانلود فیلم' }).textContent).toBe('دانلود');
  });
});
