import type { CollectionItem } from '../../client/collections';
import { COLLECTION_TEXTS } from './texts';

// The service's values arrive unchecked; only text and numbers are shown, anything else counts as absent.
export function shownText(value: unknown): string | null {
  if (typeof value === 'string') return value === '' ? null : value;
  if (typeof value === 'number') return String(value);
  return null;
}

// "movie" and "series" are named; a kind this release does not know is shown as sent.
export function kindLabel(type: unknown): string | null {
  const text = shownText(type);
  if (text === 'movie') return COLLECTION_TEXTS.movie;
  if (text === 'series') return COLLECTION_TEXTS.series;
  return text;
}

// A row without a slug has no page to open.
export function itemSlug(item: CollectionItem): string | null {
  return shownText(item.slug);
}
