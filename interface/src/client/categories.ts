import { DEFAULT_SORT, SORT_KEYS, type CatalogParams, type SortKey } from './catalog';
import { CATALOG_TEXTS } from './catalogTexts';
import { isRecord } from './recordChecks';
import { apiRequest } from './transport';

export interface Category {
  key: string;
  title: string;
  defaultTitle: string;
  kind: 'collection' | 'genre';
  url: string;
  imageUrl: string | null;
  itemsCount: number;
}

function readCategory(raw: unknown): Category {
  if (!isRecord(raw)) throw new Error(CATALOG_TEXTS.invalidCategory);
  const { key, title, default_title: defaultTitle, kind, url, image_url: imageUrl, items_count: itemsCount } = raw;
  if (
    typeof key !== 'string' ||
    typeof title !== 'string' ||
    typeof defaultTitle !== 'string' ||
    typeof url !== 'string' ||
    (kind !== 'collection' && kind !== 'genre') ||
    !('image_url' in raw) ||
    (imageUrl !== null && typeof imageUrl !== 'string') ||
    typeof itemsCount !== 'number'
  ) {
    throw new Error(CATALOG_TEXTS.invalidCategoryShape);
  }
  return { key, title, defaultTitle, kind, url, imageUrl, itemsCount };
}

// Strict: one bad element fails the whole list.
export function readCategories(data: unknown): Category[] {
  if (!Array.isArray(data)) throw new Error(CATALOG_TEXTS.invalidCategoryList);
  return data.map(readCategory);
}

export async function getCategories(): Promise<Category[]> {
  const envelope = await apiRequest('categories');
  return readCategories(envelope.data);
}

function positiveWholeNumber(value: string | null): number | undefined {
  if (value === null || value.trim() === '') return undefined;
  const number = Number(value);
  return Number.isInteger(number) && number > 0 ? number : undefined;
}

// The catalogue filter a category's link describes; nothing else of its query is carried over.
export function categoryCatalogParams(url: string): CatalogParams {
  const start = url.indexOf('?');
  const query = start === -1 ? '' : url.slice(start + 1).split('?')[0];
  const search = new URLSearchParams(query);
  const params: CatalogParams = { type: search.get('type') === 'series' ? 'series' : 'movie' };
  if (search.get('collection') === 'top-250') params.collection = 'top-250';
  params.genres = [...search.getAll('genres[]'), ...search.getAll('genres')];
  const sort = search.get('sort');
  params.sort = SORT_KEYS.includes(sort as SortKey) ? (sort as SortKey) : DEFAULT_SORT;
  const yearFrom = positiveWholeNumber(search.get('year_from'));
  if (yearFrom !== undefined) params.yearFrom = yearFrom;
  const yearTo = positiveWholeNumber(search.get('year_to'));
  if (yearTo !== undefined) params.yearTo = yearTo;
  return params;
}

export const CATEGORIES_STALE_TIME_MS = 60_000;

export const categoryKeys = {
  categories: () => ['categories'] as const,
};
