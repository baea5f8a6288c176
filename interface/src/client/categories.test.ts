import { describe, expect, it } from 'vitest';
import { categoryCatalogParams, readCategories } from './categories';

const CATEGORY = {
  key: 'drama',
  title: 'درام',
  default_title: 'Drama',
  kind: 'genre',
  url: 'https://cinavo.example/movies?genres[]=drama',
  image_url: null,
  items_count: 12,
};

describe('readCategories', () => {
  it('keeps the order and reads every member', () => {
    const top = { ...CATEGORY, key: 'top', kind: 'collection', image_url: '/top.png', extra: true };
    expect(readCategories([top, CATEGORY])).toEqual([
      {
        key: 'top',
        title: 'درام',
        defaultTitle: 'Drama',
        kind: 'collection',
        url: CATEGORY.url,
        imageUrl: '/top.png',
        itemsCount: 12,
      },
      {
        key: 'drama',
        title: 'درام',
        defaultTitle: 'Drama',
        kind: 'genre',
        url: CATEGORY.url,
        imageUrl: null,
        itemsCount: 12,
      },
    ]);
  });

  const without = (member: keyof typeof CATEGORY) =>
    Object.fromEntries(Object.entries(CATEGORY).filter(([name]) => name !== member));

  it.each([
    ['payload an object', { data: [CATEGORY] }, 'پاسخ دسته‌بندی‌ها معتبر نیست.'],
    ['payload null', null, 'پاسخ دسته‌بندی‌ها معتبر نیست.'],
    ['an element null', [CATEGORY, null], 'دسته‌بندی معتبر نیست.'],
    ['an element a string', ['drama'], 'دسته‌بندی معتبر نیست.'],
    ['an element a list', [[CATEGORY]], 'دسته‌بندی معتبر نیست.'],
    ['image_url missing rather than null', [CATEGORY, without('image_url')], 'ساختار دسته‌بندی معتبر نیست.'],
    ['image_url a number', [{ ...CATEGORY, image_url: 1 }], 'ساختار دسته‌بندی معتبر نیست.'],
    ['kind of another value', [{ ...CATEGORY, kind: 'country' }], 'ساختار دسته‌بندی معتبر نیست.'],
    ['items_count as text', [{ ...CATEGORY, items_count: '12' }], 'ساختار دسته‌بندی معتبر نیست.'],
    ['key missing', [without('key')], 'ساختار دسته‌بندی معتبر نیست.'],
    ['default_title null', [{ ...CATEGORY, default_title: null }], 'ساختار دسته‌بندی معتبر نیست.'],
    ['url a number', [{ ...CATEGORY, url: 5 }], 'ساختار دسته‌بندی معتبر نیست.'],
    ['title missing', [without('title')], 'ساختار دسته‌بندی معتبر نیست.'],
  ])('fails the whole list when %s', (_case, payload, message) => {
    expect(() => readCategories(payload)).toThrow(message);
  });
});

describe('categoryCatalogParams', () => {
  it.each([
    ['a url without a query', 'https://x/movies', { type: 'movie', genres: [], sort: '-published_at' }],
    [
      'a series collection with both genre forms, in order',
      'https://x/movies?genres=c&type=series&collection=top-250&genres[]=a&genres%5B%5D=b&sort=-imdb_rating',
      { type: 'series', collection: 'top-250', genres: ['a', 'b', 'c'], sort: '-imdb_rating' },
    ],
    ['an unknown sort', '/movies?sort=popular', { type: 'movie', genres: [], sort: '-published_at' }],
    ['a type in another case', '/movies?type=Series', { type: 'movie', genres: [], sort: '-published_at' }],
    ['another collection', '/movies?collection=top-100', { type: 'movie', genres: [], sort: '-published_at' }],
    [
      'years that are whole and positive',
      '/movies?year_from=1990&year_to=2000',
      { type: 'movie', genres: [], sort: '-published_at', yearFrom: 1990, yearTo: 2000 },
    ],
    ['years abc and 0', '/movies?year_from=abc&year_to=0', { type: 'movie', genres: [], sort: '-published_at' }],
    [
      'years negative, fractional, empty',
      '/movies?year_from=-5&year_to=1999.5',
      { type: 'movie', genres: [], sort: '-published_at' },
    ],
    ['an empty year', '/movies?year_from=', { type: 'movie', genres: [], sort: '-published_at' }],
    [
      'only the text up to a second question mark',
      '/movies?type=series&genres[]=a?genres[]=b&sort=title',
      { type: 'series', genres: ['a'], sort: '-published_at' },
    ],
    [
      'form decoding of plus and percent forms',
      '/movies?genres[]=science+fiction&genres[]=%D8%AF%D8%B1%D8%A7%D9%85',
      { type: 'movie', genres: ['science fiction', 'درام'], sort: '-published_at' },
    ],
    [
      'nothing else of the query',
      '/movies?has_dub=true&search=x&page=3&per_page=5',
      { type: 'movie', genres: [], sort: '-published_at' },
    ],
  ])('%s', (_case, url, params) => {
    expect(categoryCatalogParams(url)).toEqual(params);
  });

  it('sets its members in the order of the encoder', () => {
    expect(Object.keys(categoryCatalogParams('/m?year_to=2000&sort=title&collection=top-250&year_from=1990'))).toEqual([
      'type',
      'collection',
      'genres',
      'sort',
      'yearFrom',
      'yearTo',
    ]);
  });
});
