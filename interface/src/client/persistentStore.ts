// Small records that survive a restart, as JSON text in the web view's local storage (the host
// keeps it with the web view's data). Asynchronous, so callers do not depend on how it is kept.
export const STORAGE_KEYS = {
  searchHistory: 'cinavo.search-history',
  localProgress: 'cinavo.local-progress',
  downloads: 'cinavo.downloads.v1',
  downloadDirectory: 'cinavo.download-directory.v1',
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

export const persistentStore = {
  async getItem(key: StorageKey): Promise<string | null> {
    return window.localStorage.getItem(key);
  },
  async setItem(key: StorageKey, value: string): Promise<void> {
    window.localStorage.setItem(key, value);
  },
  async removeItem(key: StorageKey): Promise<void> {
    window.localStorage.removeItem(key);
  },
};
