import { persistentStore, STORAGE_KEYS } from '../../client/persistentStore';

export const SEARCH_HISTORY_LIMIT = 8;

// Anything but a JSON list of strings reads as an empty history.
export function parseSearchHistory(stored: string | null): string[] {
  if (stored === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(value) || !value.every((entry) => typeof entry === 'string')) return [];
  return value;
}

// Newest first, no two equal, at most eight.
export function historyWithTerm(history: readonly string[], term: string): string[] {
  return [term, ...history.filter((entry) => entry !== term)].slice(0, SEARCH_HISTORY_LIMIT);
}

export async function getSearchHistory(): Promise<string[]> {
  try {
    return parseSearchHistory(await persistentStore.getItem(STORAGE_KEYS.searchHistory));
  } catch {
    // Storage the web view refuses to read is a history that cannot be read: empty.
    return [];
  }
}

export async function addSearchHistory(term: string): Promise<void> {
  const history = await getSearchHistory();
  await persistentStore.setItem(STORAGE_KEYS.searchHistory, JSON.stringify(historyWithTerm(history, term)));
}

export async function clearSearchHistory(): Promise<void> {
  await persistentStore.removeItem(STORAGE_KEYS.searchHistory);
}
