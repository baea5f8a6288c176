import { DEFAULT_SORT, type CatalogParams, type SortKey } from '../../client/catalog';

// The search tab's filter set and the pure rules over it.

export const SORT_ORDERS: readonly { key: SortKey; label: string }[] = [
  { key: '-published_at', label: 'تازه‌ترین‌های سیناوو' },
  { key: '-release_date', label: 'جدیدترین تاریخ انتشار' },
  { key: 'release_date', label: 'قدیمی‌ترین تاریخ انتشار' },
  { key: '-imdb_rating', label: 'بالاترین امتیاز IMDb' },
  { key: '-imdb_votes', label: 'بیشترین رأی IMDb' },
  { key: 'title', label: 'عنوان از الف تا ی' },
  { key: '-title', label: 'عنوان از ی تا الف' },
];

export const MIN_IMDB_RATINGS = [5, 6, 7, 8, 9] as const;

export interface SearchFilters {
  type?: 'movie' | 'series';
  sort: SortKey;
  minImdbRating?: number;
  yearFrom?: number;
  yearTo?: number;
  hasDub?: true;
  hasSubtitle?: true;
  ageRatings: readonly string[];
  genres: readonly string[];
  countries: readonly string[];
}

export const DEFAULT_SEARCH_FILTERS: Readonly<SearchFilters> = Object.freeze({
  sort: DEFAULT_SORT,
  ageRatings: [],
  genres: [],
  countries: [],
});

export function freshSearchFilters(): SearchFilters {
  return { ...DEFAULT_SEARCH_FILTERS, ageRatings: [], genres: [], countries: [] };
}

export function activeSearchFilterCount(filters: SearchFilters): number {
  const flags = [filters.yearFrom, filters.yearTo, filters.minImdbRating, filters.hasDub, filters.hasSubtitle];
  return (
    (filters.type ? 1 : 0) +
    filters.genres.length +
    filters.countries.length +
    filters.ageRatings.length +
    flags.filter(Boolean).length +
    (filters.sort && filters.sort !== DEFAULT_SORT ? 1 : 0)
  );
}

// Removes the value when present, otherwise appends it at the end.
export function toggledValue(list: readonly string[], value: string): string[] {
  return list.includes(value) ? list.filter((entry) => entry !== value) : [...list, value];
}

// Persian and Arabic-Indic digits from a Persian keyboard count as the digits they are.
function westernDigits(text: string): string {
  return text.replace(/[\u06F0-\u06F9\u0660-\u0669]/g, (digit) => String(digit.charCodeAt(0) & 0xf));
}

// The year fields take digits only; an emptied field makes the bound absent.
export function yearBound(text: string): number | undefined {
  const digits = westernDigits(text).replace(/\D/g, '').slice(0, 4);
  return digits === '' ? undefined : Number(digits);
}

// A copy of the set with one field changed; an absent value drops the field.
export function withFilter<K extends keyof SearchFilters>(
  filters: SearchFilters,
  field: K,
  value: SearchFilters[K] | undefined,
): SearchFilters {
  const entries = Object.entries({ ...filters, [field]: value }).filter(([, entry]) => entry !== undefined);
  return Object.fromEntries(entries) as unknown as SearchFilters;
}

// The filter set as catalogue parameters, in the order of its fields; empty lists and absent
// fields send nothing.
export function searchCatalogParams(filters: SearchFilters): CatalogParams {
  const params: CatalogParams = {};
  if (filters.type) params.type = filters.type;
  params.sort = filters.sort;
  if (filters.minImdbRating) params.minImdbRating = filters.minImdbRating;
  if (filters.yearFrom !== undefined) params.yearFrom = filters.yearFrom;
  if (filters.yearTo !== undefined) params.yearTo = filters.yearTo;
  if (filters.hasDub) params.hasDub = true;
  if (filters.hasSubtitle) params.hasSubtitle = true;
  if (filters.ageRatings.length > 0) params.ageRatings = [...filters.ageRatings];
  if (filters.genres.length > 0) params.genres = [...filters.genres];
  if (filters.countries.length > 0) params.countries = [...filters.countries];
  return params;
}
