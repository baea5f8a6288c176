import { describe, expect, it } from 'vitest';
import { persistentStore, STORAGE_KEYS } from './persistentStore';

describe('persistentStore', () => {
  it('reads a missing key as nothing and keeps what was written until it is removed', async () => {
    const key = STORAGE_KEYS.searchHistory;
    expect(await persistentStore.getItem(key)).toBeNull();
    await persistentStore.setItem(key, JSON.stringify(['فیلم']));
    expect(window.localStorage.getItem('cinavo.search-history')).toBe('["فیلم"]');
    expect(JSON.parse((await persistentStore.getItem(key)) ?? 'null')).toEqual(['فیلم']);
    await persistentStore.removeItem(key);
    expect(await persistentStore.getItem(key)).toBeNull();
  });
});
