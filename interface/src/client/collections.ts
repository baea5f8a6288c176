import { CATALOG_TEXTS } from './catalogTexts';
import { encodedSegment } from './pathSegments';
import { asRecord, isRecord } from './recordChecks';
import { apiRequest } from './transport';

// Values are taken as the service sends them, without type checks; the types say what it sends.
export interface CollectionItem {
  id: string;
  title?: string | null;
  type?: string | null;
  slug?: string | null;
  posterUrl?: string | null;
  note?: string | null;
}

export interface Collection {
  id: string;
  name: string;
  kind: string;
  itemsCount: number;
  items: CollectionItem[];
}

function mapCollectionItem(element: unknown): CollectionItem {
  const raw = asRecord(element);
  return {
    id: raw.id as string,
    title: raw.title as string | null | undefined,
    type: raw.type as string | null | undefined,
    slug: raw.slug as string | null | undefined,
    posterUrl: raw.poster_url as string | null | undefined,
    note: raw.note as string | null | undefined,
  };
}

export function mapCollection(element: unknown): Collection {
  const raw = asRecord(element);
  return {
    id: raw.id as string,
    name: raw.name as string,
    kind: raw.kind as string,
    itemsCount: raw.items_count as number,
    // An absent or null list is an empty one; so is anything else that is not a list.
    items: Array.isArray(raw.items) ? raw.items.map(mapCollectionItem) : [],
  };
}

export function readCollections(data: unknown): Collection[] {
  if (!Array.isArray(data)) throw new Error(CATALOG_TEXTS.invalidPayload);
  return data.map(mapCollection);
}

export function readCollection(data: unknown): Collection {
  if (!isRecord(data)) throw new Error(CATALOG_TEXTS.invalidPayload);
  return mapCollection(data);
}

export async function getCollections(): Promise<Collection[]> {
  const envelope = await apiRequest('collections', { authenticated: true });
  return readCollections(envelope.data);
}

export async function getCollection(id: string): Promise<Collection> {
  const envelope = await apiRequest(`collections/${encodedSegment(id)}`, { authenticated: true });
  return readCollection(envelope.data);
}

export const collectionKeys = {
  collections: () => ['collections'] as const,
  collection: (id: string) => ['collection', id] as const,
};
