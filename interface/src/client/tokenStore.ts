import { findHostBridge } from './hostBridge';

export interface TokenStore {
  get(): Promise<string | null>;
  set(token: string): Promise<void>;
  clear(): Promise<void>;
}

// Outside the host the token lives only as long as the page.
let memoryToken: string | null = null;

function hostFailure(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}

export const tokenStore: TokenStore = {
  async get() {
    const bridge = findHostBridge();
    if (!bridge) return memoryToken;
    const token = await bridge.invoke('get_access_token').catch((error: unknown) => {
      throw hostFailure(error);
    });
    return typeof token === 'string' && token !== '' ? token : null;
  },
  async set(token) {
    const bridge = findHostBridge();
    if (!bridge) {
      memoryToken = token;
      return;
    }
    await bridge.invoke('set_access_token', { token }).catch((error: unknown) => {
      throw hostFailure(error);
    });
  },
  async clear() {
    const bridge = findHostBridge();
    if (!bridge) {
      memoryToken = null;
      return;
    }
    await bridge.invoke('clear_access_token').catch((error: unknown) => {
      throw hostFailure(error);
    });
  },
};
