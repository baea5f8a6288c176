import { CATALOG_TEXTS } from './catalogTexts';
import { segmentedPath } from './pathSegments';
import { isRecord } from './recordChecks';
import { mapTitle, type Title } from './titles';
import { apiRequest } from './transport';

export function readFavorites(data: unknown): Title[] {
  if (!Array.isArray(data)) throw new Error(CATALOG_TEXTS.invalidPayload);
  return data.map(mapTitle);
}

export function readFavoriteState(data: unknown): boolean {
  if (!isRecord(data)) throw new Error(CATALOG_TEXTS.invalidPayload);
  return data.is_favorite === true;
}

export async function getFavorites(): Promise<Title[]> {
  const envelope = await apiRequest('favorites', { authenticated: true });
  return readFavorites(envelope.data);
}

export async function getFavorite(slug: string): Promise<boolean> {
  const envelope = await apiRequest(`favorites/${segmentedPath(slug)}`, { authenticated: true });
  return readFavoriteState(envelope.data);
}

// Returns the state after the change, as the service reports it.
export async function setFavorite(slug: string, on: boolean): Promise<boolean> {
  const envelope = await apiRequest(`favorites/${segmentedPath(slug)}`, {
    method: on ? 'POST' : 'DELETE',
    authenticated: true,
  });
  return readFavoriteState(envelope.data);
}

export const favoriteKeys = {
  favorite: (slug: string) => ['favorite', slug] as const,
  favorites: () => ['favorites'] as const,
};
