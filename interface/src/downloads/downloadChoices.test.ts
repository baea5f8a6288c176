import { describe, expect, it } from 'vitest';
import { API_ORIGIN } from '../client/config';
import { mapTitle } from '../client/titles';
import {
  absoluteDownloadAddress,
  buildDownloadFilename,
  formatFileSize,
  getDownloadChoices,
  type DownloadChoice,
} from './downloadChoices';

function choice(quality: string, downloadUrl: string, id = 'file-0000-9f3a27c1'): DownloadChoice {
  return {
    audioLabel: 'زبان اصلی',
    audioType: 'original',
    file: { id, downloadUrl, sizeBytes: null, subtitles: [] },
    label: quality,
    quality,
  };
}

describe('buildDownloadFilename', () => {
  it.each([
    ['the-kid', choice('1080p', '/media/files/a.MKV'), undefined, undefined, 'the-kid-1080p-9f3a27c1.mkv'],
    ['the-kid', choice('1080p', '/media/files/a.MKV'), 1, 2, 'the-kid-S01E02-1080p-9f3a27c1.mkv'],
    ['the-kid', choice('720p', '/a.mkv'), 1, 10, 'the-kid-S01E10-720p-9f3a27c1.mkv'],
    ['the-kid', choice('720p', '/a.mkv'), 12, 3, 'the-kid-S12E03-720p-9f3a27c1.mkv'],
    ['the-kid', choice('720p', '/a.mkv'), 1, undefined, 'the-kid-720p-9f3a27c1.mkv'],
    ['پدرخوانده', choice('720p HD', '/a.webm'), undefined, undefined, 'پدرخوانده-720p-HD-9f3a27c1.webm'],
    ['a b//c', choice('480p', '/a.mp4'), undefined, undefined, 'a-b-c-480p-9f3a27c1.mp4'],
    ['', choice('', '/name.mkv?x=1'), undefined, undefined, 'cinavo-video-9f3a27c1.mkv'],
    ['x', choice('hd', '/stream?format=.mkv'), undefined, undefined, 'x-hd-9f3a27c1.mp4'],
    ['x', choice('hd', '/a.ts'), undefined, undefined, 'x-hd-9f3a27c1.mp4'],
    ['x', choice('hd', '/a.mkv', '42'), undefined, undefined, 'x-hd-42.mkv'],
    ['x', choice('کیفیت بالا ۱۰۸۰', '/a.mov'), undefined, undefined, 'x---9f3a27c1.mov'],
    [
      'a'.repeat(90),
      choice('q'.repeat(25), '/a.AVI'),
      undefined,
      undefined,
      `${'a'.repeat(80)}-${'q'.repeat(20)}-9f3a27c1.avi`,
    ],
  ])('%s with %j, S%s E%s → %s', (slug, picked, season, episode, expected) => {
    expect(buildDownloadFilename(slug, picked, season, episode)).toBe(expected);
  });
});

describe('formatFileSize', () => {
  it.each([
    [undefined, 'حجم نامشخص'],
    [null, 'حجم نامشخص'],
    [0, 'حجم نامشخص'],
    [-5, 'حجم نامشخص'],
    [1_610_612_736, '۱٫۵ گیگابایت'],
    [1_073_741_824, '۱ گیگابایت'],
    [1_180_000_000, '۱٫۱ گیگابایت'],
    [300_000, '۱ مگابایت'],
    [250, '۱ مگابایت'],
    [1_000, '۱ مگابایت'],
    [1_070_000_000, '۱٬۰۲۰ مگابایت'],
  ])('%s bytes read %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

describe('getDownloadChoices', () => {
  const tree = (urls: string[]) => [
    {
      audio_type: 'dubbed',
      qualities: [{ quality: '720p', titles: [{ files: urls.map((u) => ({ id: u, download_url: u })) }] }],
    },
  ];
  const series = mapTitle({
    type: 'series',
    downloads: [{ season: 1, episodes: [{ episode: 2, audio_variants: tree(['e2a', 'e2b']) }] }],
  });
  it.each([
    [1, 2, ['e2a', 'e2b']],
    [1, 1, []],
    [2, 2, []],
    [undefined, undefined, []],
  ])('offers season %s episode %s exactly, without falling back', (season, episode, ids) => {
    expect(getDownloadChoices(series, season, episode).map((entry) => entry.file.id)).toEqual(ids);
  });

  it('lists a film in tree order with its labels', () => {
    const film = mapTitle({ type: 'movie', downloads: tree(['f1']) });
    expect(getDownloadChoices(film)).toEqual([
      {
        audioLabel: 'دوبله فارسی',
        audioType: 'dubbed',
        file: expect.objectContaining({ id: 'f1' }),
        label: '720p · دوبله فارسی',
        quality: '720p',
      },
    ]);
  });
});

describe('absoluteDownloadAddress', () => {
  it.each([
    ['HTTPS://cdn.example/a.mkv', 'HTTPS://cdn.example/a.mkv'],
    ['Http://cdn.example/a.mkv', 'Http://cdn.example/a.mkv'],
    ['/media/a.mkv', `${API_ORIGIN}/media/a.mkv`],
    ['media/a.mkv', `${API_ORIGIN}/media/a.mkv`],
  ])('%s → %s', (address, expected) => {
    expect(absoluteDownloadAddress(address)).toBe(expected);
  });
});
