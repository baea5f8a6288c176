import { CATALOG_TEXTS } from './catalogTexts';
import { withinPageSize } from './pageSize';
import { encodedSegment } from './pathSegments';
import { asRecord, isRecord } from './recordChecks';
import { asText, mapTitle, type Title } from './titles';
import { apiRequest } from './transport';

export type SortKey =
  '-published_at' | '-release_date' | 'release_date' | '-imdb_rating' | '-imdb_votes' | 'title' | '-title';

export const SORT_KEYS: readonly SortKey[] = [
  '-published_at',
  '-release_date',
  'release_date',
  '-imdb_rating',
  '-imdb_votes',
  'title',
  '-title',
];

export const DEFAULT_SORT: SortKey = '-published_at';

// Members are sent in the order the caller set them.
export interface CatalogParams {
  type?: 'movie' | 'series';
  collection?: 'top-250';
  genres?: string[];
  countries?: string[];
  ageRatings?: string[];
  yearFrom?: number;
  yearTo?: number;
  minImdbRating?: number;
  hasDub?: boolean;
  hasSubtitle?: boolean;
  sort?: SortKey;
  search?: string;
  page?: number;
  perPage?: number;
}

export interface Pagination {
  currentPage: number;
  perPage: number;
  lastPage: number;
  total: number;
  hasMore: boolean;
}

export interface CatalogPage {
  items: Title[];
  pagination: Pagination;
}

export interface CatalogFilterOptions {
  genres: { slug: string; name: string }[];
  countries: string[];
  ageRatings: string[];
  yearMin: number;
  yearMax: number;
}

export interface HomeSlide {
  bannerUrl: string | null;
  title: Title;
}

const QUERY_KEY_NAMES: Partial<Record<keyof CatalogParams, string>> = {
  ageRatings: 'age_ratings',
  yearFrom: 'year_from',
  yearTo: 'year_to',
  minImdbRating: 'min_imdb_rating',
  hasDub: 'has_dub',
  hasSubtitle: 'has_subtitle',
  perPage: 'per_page',
};

const UNRESERVED = /[A-Za-z0-9*\-._]/;

// application/x-www-form-urlencoded over the UTF-8 bytes: only A–Z, a–z, 0–9, "*", "-", "." and
// "_" stay as they are, a space becomes "+", every other byte is percent-encoded.
export function formEncode(text: string): string {
  let encoded = '';
  for (const byte of new TextEncoder().encode(text)) {
    const character = String.fromCharCode(byte);
    if (byte < 0x80 && UNRESERVED.test(character)) encoded += character;
    else if (byte === 0x20) encoded += '+';
    else encoded += `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return encoded;
}

function scalarText(value: string | number | boolean): string {
  // String() gives the shortest decimal form of a number (7.5, 12) and true/false for booleans.
  return String(value);
}

export function encodeCatalogParams(params: CatalogParams): string {
  const pairs: string[] = [];
  for (const [member, value] of Object.entries(params) as [keyof CatalogParams, unknown][]) {
    if (value === undefined || value === null || value === '') continue;
    const key = QUERY_KEY_NAMES[member] ?? member;
    if (Array.isArray(value)) {
      for (const element of value) pairs.push(`${formEncode(`${key}[]`)}=${formEncode(String(element))}`);
    } else {
      pairs.push(`${formEncode(key)}=${formEncode(scalarText(value as string | number | boolean))}`);
    }
  }
  return pairs.join('&');
}

function countOr(value: unknown, fallback: number): number {
  return Number(value || fallback);
}

// Further pages are asked for on has_more alone, never by comparing page numbers.
export function readPagination(meta: unknown): Pagination {
  if (!isRecord(meta)) throw new Error(CATALOG_TEXTS.invalidPayload);
  const page = asRecord(meta.pagination);
  return {
    currentPage: countOr(page.current_page, 1),
    perPage: countOr(page.per_page, 20),
    lastPage: countOr(page.last_page, 1),
    total: countOr(page.total, 0),
    hasMore: page.has_more === true,
  };
}

// A page asked for without a size is read as the service sent it; the grids that show those
// build only the rows on screen.
export function readCatalogPage(data: unknown, meta: unknown, pageSize = Infinity): CatalogPage {
  return {
    items: Array.isArray(data) ? withinPageSize(data, pageSize).map(mapTitle) : [],
    pagination: readPagination(meta),
  };
}

export function readFilterOptions(data: unknown): CatalogFilterOptions {
  const payload = asRecord(data);
  const { genres, countries, age_ratings: ageRatings, year_min: yearMin, year_max: yearMax } = payload;
  if (
    !Array.isArray(genres) ||
    !Array.isArray(countries) ||
    !Array.isArray(ageRatings) ||
    typeof yearMin !== 'number' ||
    typeof yearMax !== 'number'
  ) {
    throw new Error(CATALOG_TEXTS.invalidFilterOptions);
  }
  return {
    genres: genres
      .map(asRecord)
      .filter((genre) => typeof genre.slug === 'string' && typeof genre.name === 'string')
      .map((genre) => ({ slug: genre.slug as string, name: genre.name as string })),
    countries: countries.filter((country): country is string => typeof country === 'string'),
    ageRatings: ageRatings.filter((rating): rating is string => typeof rating === 'string'),
    yearMin,
    yearMax,
  };
}

export function readSlides(data: unknown): HomeSlide[] {
  if (!Array.isArray(data)) throw new Error(CATALOG_TEXTS.invalidPayload);
  return data.map((element) => {
    const slide = asRecord(element);
    return { bannerUrl: asText(slide.banner_url), title: mapTitle(slide.movie) };
  });
}

export async function getCatalog(params: CatalogParams): Promise<CatalogPage> {
  const envelope = await apiRequest(`movies?${encodeCatalogParams(params)}`);
  return readCatalogPage(envelope.data, envelope.meta, params.perPage);
}

export async function getCatalogFilterOptions(): Promise<CatalogFilterOptions> {
  const envelope = await apiRequest('movies/filter-options');
  return readFilterOptions(envelope.data);
}

export async function getTitle(slug: string): Promise<Title> {
  const envelope = await apiRequest(`movies/${encodedSegment(slug)}`, { cache: 'no-store' });
  return mapTitle(envelope.data);
}

export async function getSlides(): Promise<HomeSlide[]> {
  const envelope = await apiRequest('homepage-slides');
  return readSlides(envelope.data);
}

// No screen of this release reads it; the payload is passed on as the service sent it.
export async function getPopularGenres(): Promise<unknown> {
  const envelope = await apiRequest('popular-genres');
  return envelope.data;
}

export const HOME_CATALOG_PARAMS: CatalogParams = { sort: DEFAULT_SORT, perPage: 12 };
export const SEARCH_PAGE_SIZE = 30;
export const FILTER_OPTIONS_STALE_TIME_MS = 300_000;

export const catalogKeys = {
  home: () => ['home-catalog'] as const,
  slides: () => ['slides'] as const,
  catalog: (kind: string, base: CatalogParams) => ['catalog', kind, base] as const,
  search: (term: string, filters: CatalogParams) => ['search', term, filters] as const,
  filterOptions: () => ['catalog-filter-options'] as const,
  title: (slug: string) => ['title', slug] as const,
};
