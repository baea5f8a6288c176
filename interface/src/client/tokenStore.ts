import { findHostBridge, hostFailure } from './hostBridge';

export interface TokenStore {
  get(): Promise<string | null>;
  set(token: string): Promise<void>;
  clear(): Promise<void>;
}

// Outside the host the token lives only as long as the page.
let memoryToken: string | null = null;

// The host's own texts for a store job that failed; used when a rejection carries no words.
export const TOKEN_STORE_TEXTS = {
  readFailed: 'خواندن اطلاعات ورود انجام نشد.',
  saveFailed: 'ذخیرهٔ اطلاعات ورود انجام نشد.',
  clearFailed: 'پاک‌سازی اطلاعات ورود انجام نشد.',
} as const;

// The stored token as a cache entry, for screens that decide on its presence; sign-in invalidates it.
export const tokenKeys = {
  accessToken: () => ['access-token'] as const,
};

export const tokenStore: TokenStore = {
  async get() {
    const bridge = findHostBridge();
    if (!bridge) return memoryToken;
    const token = await bridge.invoke('get_access_token').catch((rejection: unknown) => {
      throw hostFailure(rejection, TOKEN_STORE_TEXTS.readFailed);
    });
    return typeof token === 'string' && token !== '' ? token : null;
  },
  async set(token) {
    const bridge = findHostBridge();
    if (!bridge) {
      memoryToken = token;
      return;
    }
    await bridge.invoke('set_access_token', { token }).catch((rejection: unknown) => {
      throw hostFailure(rejection, TOKEN_STORE_TEXTS.saveFailed);
    });
  },
  async clear() {
    const bridge = findHostBridge();
    if (!bridge) {
      memoryToken = null;
      return;
    }
    await bridge.invoke('clear_access_token').catch((rejection: unknown) => {
      throw hostFailure(rejection, TOKEN_STORE_TEXTS.clearFailed);
    });
  },
};
