import { describe, expect, it } from 'vitest';
import {
  encodeCatalogParams,
  formEncode,
  readCatalogPage,
  readFilterOptions,
  readPagination,
  readSlides,
  type CatalogParams,
} from './catalog';

describe('encodeCatalogParams', () => {
  it.each<[string, CatalogParams, string]>([
    [
      'lists as key[] pairs in the order set',
      { genres: ['drama', 'crime'], hasDub: true, perPage: 30 },
      'genres%5B%5D=drama&genres%5B%5D=crime&has_dub=true&per_page=30',
    ],
    [
      'the order the caller chose, not the table order',
      { perPage: 30, genres: ['drama'] },
      'per_page=30&genres%5B%5D=drama',
    ],
    ['no parameters', {}, ''],
    [
      'absent and empty members are skipped',
      { search: '', type: undefined, genres: [], sort: '-published_at' },
      'sort=-published_at',
    ],
    [
      'renamed keys',
      { ageRatings: ['PG-13', 'R'], yearFrom: 1990, yearTo: 2000, minImdbRating: 7.5, hasSubtitle: false },
      'age_ratings%5B%5D=PG-13&age_ratings%5B%5D=R&year_from=1990&year_to=2000&min_imdb_rating=7.5&has_subtitle=false',
    ],
    [
      'numbers in shortest form',
      { minImdbRating: 7.0, page: 12, perPage: 1e2 },
      'min_imdb_rating=7&page=12&per_page=100',
    ],
    [
      'countries keep their own list key',
      { countries: ['کره جنوبی'] },
      'countries%5B%5D=%DA%A9%D8%B1%D9%87+%D8%AC%D9%86%D9%88%D8%A8%DB%8C',
    ],
    [
      'search text with reserved characters',
      { search: "a+b&c=d/e?f#g'h~i" },
      'search=a%2Bb%26c%3Dd%2Fe%3Ff%23g%27h%7Ei',
    ],
    ['collection and type as they are', { type: 'series', collection: 'top-250' }, 'type=series&collection=top-250'],
  ])('%s', (_case, params, query) => {
    expect(encodeCatalogParams(params)).toBe(query);
  });
});

describe('formEncode', () => {
  it.each([
    ['AZaz09*-._', 'AZaz09*-._'],
    [' ', '+'],
    ['!"$%\'()~', '%21%22%24%25%27%28%29%7E'],
    ['é', '%C3%A9'],
    ['جست‌وجو', '%D8%AC%D8%B3%D8%AA%E2%80%8C%D9%88%D8%AC%D9%88'],
    ['🎬', '%F0%9F%8E%AC'],
    // A lone surrogate has no UTF-8 form; it is sent as the replacement character.
    ['\uD800', '%EF%BF%BD'],
  ])('%j becomes %s', (text, encoded) => {
    expect(formEncode(text)).toBe(encoded);
  });
});

describe('readPagination', () => {
  it.each([
    ['no pagination member', {}, { currentPage: 1, perPage: 20, lastPage: 1, total: 0, hasMore: false }],
    ['pagination null', { pagination: null }, { currentPage: 1, perPage: 20, lastPage: 1, total: 0, hasMore: false }],
    [
      'a full page object',
      { pagination: { current_page: 2, per_page: 12, last_page: 6, total: 64, has_more: true } },
      { currentPage: 2, perPage: 12, lastPage: 6, total: 64, hasMore: true },
    ],
    [
      'numbers sent as text and has_more as the string true',
      { pagination: { current_page: '3', per_page: '30', last_page: '4', total: '100', has_more: 'true' } },
      { currentPage: 3, perPage: 30, lastPage: 4, total: 100, hasMore: false },
    ],
    [
      'has_more true on the last page still asks for more',
      { pagination: { current_page: 6, last_page: 6, has_more: true } },
      { currentPage: 6, perPage: 20, lastPage: 6, total: 0, hasMore: true },
    ],
  ])('%s', (_case, meta, pagination) => {
    expect(readPagination(meta)).toEqual(pagination);
  });

  // A list is not the page object either, even though it can be indexed like one.
  it.each([
    ['null', null],
    ['a list', [{ pagination: {} }]],
    ['text', 'page'],
  ])('fails a page whose meta is %s', (_case, meta) => {
    expect(() => readPagination(meta)).toThrow('پاسخ نامعتبر از سرور دریافت شد.');
  });
});

describe('readCatalogPage', () => {
  it('maps each item and treats data that is not a list as no items', () => {
    expect(readCatalogPage([{ slug: 'a', type: 'series' }, null], {}).items.map((t) => [t.slug, t.type])).toEqual([
      ['a', 'series'],
      ['', 'movie'],
    ]);
    expect(readCatalogPage({ slug: 'a' }, {}).items).toEqual([]);
  });
});

describe('readFilterOptions', () => {
  const valid = {
    genres: [{ slug: 'drama', name: 'درام', id: 1 }, { slug: 3, name: 'x' }, null, { slug: 'crime' }],
    countries: ['ایران', 4, null],
    age_ratings: ['PG', false],
    year_min: 1950,
    year_max: 2026,
  };

  it('drops elements of the wrong type', () => {
    expect(readFilterOptions(valid)).toEqual({
      genres: [{ slug: 'drama', name: 'درام' }],
      countries: ['ایران'],
      ageRatings: ['PG'],
      yearMin: 1950,
      yearMax: 2026,
    });
  });

  it.each([
    ['payload null', null],
    ['genres missing', { ...valid, genres: undefined }],
    ['countries an object', { ...valid, countries: {} }],
    ['age_ratings a string', { ...valid, age_ratings: 'PG' }],
    ['year_min as text', { ...valid, year_min: '1950' }],
    ['year_max null', { ...valid, year_max: null }],
  ])('fails when %s', (_case, payload) => {
    expect(() => readFilterOptions(payload)).toThrow('گزینه‌های فیلتر جست‌وجو معتبر نیستند.');
  });
});

describe('readSlides', () => {
  it('maps banners and titles, a slide without a usable title included', () => {
    const slides = readSlides([
      { banner_url: '/banner.png', movie: { slug: 'a', persian_title: 'الف' } },
      { banner_url: null, movie: null },
      7,
    ]);
    expect(slides.map((slide) => [slide.bannerUrl, slide.title.slug, slide.title.persianTitle])).toEqual([
      ['/banner.png', 'a', 'الف'],
      [null, '', null],
      [null, '', null],
    ]);
  });

  it.each([null, {}, 'slides'])('fails when data is %j', (data) => {
    expect(() => readSlides(data)).toThrow('پاسخ نامعتبر از سرور دریافت شد.');
  });
});
