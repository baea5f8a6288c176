// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TokenStore } from './tokenStore';

async function freshTokenStore() {
  vi.resetModules();
  return (await import('./tokenStore')).tokenStore;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('tokenStore outside the host', () => {
  it('keeps the token in memory until the page reloads', async () => {
    const store = await freshTokenStore();
    expect(await store.get()).toBeNull();
    await store.set('abc');
    expect(await store.get()).toBe('abc');
    await store.clear();
    expect(await store.get()).toBeNull();
    await store.set('abc');
    expect(await (await freshTokenStore()).get()).toBeNull();
  });
});

// The real host cannot run inside Vitest; its own suites drive these commands against libsecret.
describe('tokenStore inside the host', () => {
  it('calls the three host commands with their arguments and passes their failures on', async () => {
    const invoke = vi.fn(async (name: string, _args?: Record<string, unknown>): Promise<unknown> => {
      if (name === 'get_access_token') return 'from-keyring';
      if (name === 'set_access_token') throw 'Cannot create an item in a locked collection';
      return null;
    });
    vi.stubGlobal('window', { __CINAVO_HOST__: { invoke } });
    const store = await freshTokenStore();

    expect(await store.get()).toBe('from-keyring');
    await expect(store.set('t-1')).rejects.toThrow('Cannot create an item in a locked collection');
    await store.clear();
    expect(invoke.mock.calls).toEqual([
      ['get_access_token'],
      ['set_access_token', { token: 't-1' }],
      ['clear_access_token'],
    ]);
  });

  // Outside the contract's string rejections the user still reads a Persian sentence, not a raw error.
  it.each<[string, (store: TokenStore) => Promise<unknown>, string]>([
    ['read', (store) => store.get(), 'خواندن اطلاعات ورود انجام نشد.'],
    ['save', (store) => store.set('t-1'), 'ذخیرهٔ اطلاعات ورود انجام نشد.'],
    ['clear', (store) => store.clear(), 'پاک\u200cسازی اطلاعات ورود انجام نشد.'],
  ])('gives a %s refused without words its fixed text', async (_operation, call, message) => {
    for (const rejection of ['', new TypeError('postMessage failed'), undefined]) {
      vi.stubGlobal('window', { __CINAVO_HOST__: { invoke: () => Promise.reject(rejection) } });
      await expect(call(await freshTokenStore())).rejects.toThrow(new Error(message));
    }
  });

  it('reads an empty answer as no token', async () => {
    for (const answer of [null, undefined, '']) {
      vi.stubGlobal('window', { __CINAVO_HOST__: { invoke: async () => answer } });
      expect(await (await freshTokenStore()).get()).toBeNull();
    }
  });
});
