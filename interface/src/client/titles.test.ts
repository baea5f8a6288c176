import { describe, expect, it } from 'vitest';
import { mapTitle, shownTitle, type Film, type Series } from './titles';

const EMPTY_TITLE = {
  id: '',
  slug: '',
  type: 'movie',
  title: '',
  persianTitle: null,
  originalTitle: null,
  tagline: null,
  overview: null,
  releaseDate: null,
  durationMinutes: null,
  imdbRating: null,
  imdbVotes: null,
  ageRating: null,
  countries: [],
  hasPersianDub: false,
  hasPersianSubtitle: false,
  posterUrl: null,
  backdropUrl: null,
  genres: [],
  actors: [],
  directors: [],
  writers: [],
  downloads: [],
};

describe('mapTitle', () => {
  it.each([null, undefined, 42, 'series', [], [{ slug: 'x' }], true])('maps %j to a title of defaults', (raw) => {
    expect(mapTitle(raw)).toEqual(EMPTY_TITLE);
  });

  it('reads every member of a well-formed title', () => {
    const title = mapTitle({
      id: '7',
      slug: 'heat',
      type: 'movie',
      title: 'Heat',
      persian_title: 'مخمصه',
      original_title: 'Heat',
      tagline: 'A Los Angeles crime saga',
      overview: 'خلاصه',
      release_date: '1995-12-15',
      duration_minutes: 170,
      imdb_rating: 8.3,
      imdb_votes: 700000,
      age_rating: 'R',
      countries: ['آمریکا'],
      has_persian_dub: true,
      has_persian_subtitle: true,
      poster_url: '/p.png',
      backdrop_url: '/b.png',
      genres: [{ slug: 'crime', name: 'جنایی' }],
      actors: [
        { id: '1', slug: 'a', name: 'الف', original_name: 'A', image_url: '/a.png', role: 'r', character_name: 'c' },
      ],
      directors: [{ id: '2', slug: 'd', name: 'د' }],
      writers: [],
      downloads: [],
    });
    expect(title).toEqual({
      ...EMPTY_TITLE,
      id: '7',
      slug: 'heat',
      title: 'Heat',
      persianTitle: 'مخمصه',
      originalTitle: 'Heat',
      tagline: 'A Los Angeles crime saga',
      overview: 'خلاصه',
      releaseDate: '1995-12-15',
      durationMinutes: 170,
      imdbRating: 8.3,
      imdbVotes: 700000,
      ageRating: 'R',
      countries: ['آمریکا'],
      hasPersianDub: true,
      hasPersianSubtitle: true,
      posterUrl: '/p.png',
      backdropUrl: '/b.png',
      genres: [{ slug: 'crime', name: 'جنایی' }],
      actors: [
        { id: '1', slug: 'a', name: 'الف', originalName: 'A', imageUrl: '/a.png', role: 'r', characterName: 'c' },
      ],
      directors: [
        { id: '2', slug: 'd', name: 'د', originalName: null, imageUrl: null, role: null, characterName: null },
      ],
    });
  });

  it.each([
    ['id as a number', { id: 7 }, { id: '' }],
    ['title as a number', { title: 12 }, { title: '' }],
    ['rating as a string', { imdb_rating: '8.1' }, { imdbRating: null }],
    ['duration as a string', { duration_minutes: '90' }, { durationMinutes: null }],
    ['flags that are only truthy', { has_persian_dub: 1, has_persian_subtitle: 'true' }, {}],
    [
      'countries with other elements',
      { countries: ['ایران', 3, null, 'ترکیه', ['x']] },
      { countries: ['ایران', 'ترکیه'] },
    ],
    ['countries as an object', { countries: { 0: 'ایران' } }, { countries: [] }],
    [
      'genres with scalar elements',
      { genres: [null, 'drama', { slug: 5, name: 'درام' }] },
      {
        genres: [
          { slug: '', name: '' },
          { slug: '', name: '' },
          { slug: '', name: 'درام' },
        ],
      },
    ],
    ['actors as a string', { actors: 'someone' }, { actors: [] }],
  ])('coerces %s', (_case, raw, expected) => {
    expect(mapTitle(raw)).toEqual({ ...EMPTY_TITLE, ...expected });
  });

  it.each([
    ['Series', 'movie'],
    ['SERIES', 'movie'],
    ['film', 'movie'],
    [undefined, 'movie'],
    [null, 'movie'],
    ['series', 'series'],
  ])('type %j maps as %s and reads its downloads in that shape', (type, expected) => {
    const downloads = [{ season: 2, audio_type: 'dubbed', episodes: [{ episode: 1 }], qualities: [] }];
    const title = mapTitle({ type, downloads });
    expect(title.type).toBe(expected);
    if (expected === 'series') {
      expect(title.downloads).toEqual([{ season: 2, episodes: [{ episode: 1, audioVariants: [] }] }]);
    } else {
      expect(title.downloads).toEqual([{ audioType: 'dubbed', qualities: [] }]);
    }
  });

  it('maps a film download tree down to its subtitles, keeping order and duplicates', () => {
    const film = mapTitle({
      type: 'movie',
      downloads: [
        {
          audio_type: 'dub',
          qualities: [
            {
              quality: '1080p',
              titles: [
                {
                  title: 'نسخه اصلی',
                  files: [
                    {
                      id: '9',
                      download_url: '/media/a.mkv',
                      size_bytes: 1024,
                      subtitles: [
                        {
                          id: '1',
                          label: 'فارسی',
                          language: 'fa',
                          playback_url: '/s/1',
                          download_url: '/d/1',
                          is_default: true,
                          offset_ms: 250,
                        },
                        { id: '2', download_url: '/d/2' },
                        {},
                        null,
                      ],
                    },
                    { id: 9, download_url: 4, size_bytes: '1024', subtitles: 'none' },
                  ],
                },
              ],
            },
            { quality: '1080p', titles: null },
          ],
        },
        { audio_type: 'subtitled' },
        { audio_type: 'dubbed' },
        7,
      ],
    }) as Film;
    const defaults = { label: 'زیرنویس', language: 'fa', isDefault: false, offsetMs: 0 };
    expect(film.downloads).toEqual([
      {
        audioType: 'original',
        qualities: [
          {
            quality: '1080p',
            titles: [
              {
                title: 'نسخه اصلی',
                files: [
                  {
                    id: '9',
                    downloadUrl: '/media/a.mkv',
                    sizeBytes: 1024,
                    subtitles: [
                      { id: '1', label: 'فارسی', language: 'fa', playbackUrl: '/s/1', isDefault: true, offsetMs: 250 },
                      { ...defaults, id: '2', playbackUrl: '/d/2' },
                      { ...defaults, id: '', playbackUrl: '' },
                      { ...defaults, id: '', playbackUrl: '' },
                    ],
                  },
                  { id: '', downloadUrl: '', sizeBytes: null, subtitles: [] },
                ],
              },
            ],
          },
          { quality: '1080p', titles: [] },
        ],
      },
      { audioType: 'subtitled', qualities: [] },
      { audioType: 'dubbed', qualities: [] },
      { audioType: 'original', qualities: [] },
    ]);
  });

  it('maps a series tree of seasons, episodes and their audio variants', () => {
    const series = mapTitle({
      type: 'series',
      downloads: [
        { season: 2, episodes: [{ episode: 3, audio_variants: [{ audio_type: 'subtitled', qualities: [] }] }, null] },
        { season: '1', episodes: 'all' },
      ],
    }) as Series;
    expect(series.downloads).toEqual([
      {
        season: 2,
        episodes: [
          { episode: 3, audioVariants: [{ audioType: 'subtitled', qualities: [] }] },
          { episode: 0, audioVariants: [] },
        ],
      },
      { season: 0, episodes: [] },
    ]);
  });
});

describe('shownTitle', () => {
  it.each([
    [{ title: 'Heat', persianTitle: 'مخمصه' }, 'مخمصه'],
    [{ title: 'Heat', persianTitle: '' }, 'Heat'],
    [{ title: 'Heat', persianTitle: null }, 'Heat'],
  ])('%j is shown as %s', (title, shown) => {
    expect(shownTitle(title)).toBe(shown);
  });
});
