import fc from 'fast-check';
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
    ['..', choice('hd', '/a.mkv'), undefined, undefined, 'cinavo-hd-9f3a27c1.mkv'],
    ['.hidden', choice('hd', '/a.mkv'), undefined, undefined, 'hidden-hd-9f3a27c1.mkv'],
    ['x', choice('hd', '/a.mkv', 'abc/../..'), undefined, undefined, 'x-hd-bc-..-...mkv'],
    ['x', choice('hd', '/a.mkv', 'id\u0000\n/x'), undefined, undefined, 'x-hd-id-x.mkv'],
    ['x', choice('hd', '/a.mkv', `ab${'𝒜'.repeat(7)}`), undefined, undefined, `x-hd-b${'𝒜'.repeat(7)}.mkv`],
    ['x', choice('hd', '/a.mkv'), 1e21, -1, 'x-S00E00-hd-9f3a27c1.mkv'],
    ['x', choice('hd', '/a.mkv'), 2.5, Infinity, 'x-S00E00-hd-9f3a27c1.mkv'],
    ['名'.repeat(90), choice('hd', '/a.mkv'), undefined, undefined, `${'名'.repeat(53)}-hd-9f3a27c1.mkv`],
  ])('%s with %j, S%s E%s → %s', (slug, picked, season, episode, expected) => {
    expect(buildDownloadFilename(slug, picked, season, episode)).toBe(expected);
  });

  // The host's own check of a name in the downloads folder.
  const hostAccepts = (name: string) =>
    name !== '' &&
    new TextEncoder().encode(name).length <= 255 &&
    !name.startsWith('.') &&
    !name.includes('/') &&
    !name.includes('\u0000');
  const NAME_RULE = /^[\p{L}\p{N}._-]+\.(?:mp4|mkv|webm|mov|m4v|avi)$/u;
  const anyText = fc.oneof(
    fc.string({ unit: 'binary', maxLength: 120 }),
    fc.string({ unit: fc.constantFrom('.', '/', '\u0000', '-', 'a', '名', '😀', '\uD800', ' ', '?'), maxLength: 120 }),
  );
  const anyNumber = fc.option(fc.oneof(fc.integer(), fc.double()), { nil: undefined });

  it('always gives a plain name the downloads folder accepts, whatever the service sends', () => {
    fc.assert(
      fc.property(
        anyText,
        anyText,
        anyText,
        anyText,
        anyNumber,
        anyNumber,
        (slug, quality, id, url, season, episode) => {
          const name = buildDownloadFilename(slug, choice(quality, url, id), season, episode);
          expect(name).toMatch(NAME_RULE);
          expect(name).not.toMatch(/^\.\.?$/);
          expect(hostAccepts(name)).toBe(true);
        },
      ),
      { numRuns: 10_000 },
    );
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
