// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startPrivateApiServer } from '../client/testing/apiServer';
import { envelope, json, type TestServer } from '../client/testing/testServer';

let api: TestServer;

beforeAll(async () => {
  api = await startPrivateApiServer();
}, 60_000);
afterAll(() => api.close());
beforeEach(() => {
  api.reset();
  vi.resetModules();
});

// Each case starts like the interface does: a fresh store, and a token stored or not.
async function startWith(token: string | null) {
  const { tokenStore } = await import('../client/tokenStore');
  const { useAuthStore } = await import('./authStore');
  if (token) await tokenStore.set(token);
  return { store: useAuthStore, tokenStore };
}

describe('session restore', () => {
  it('starts signed out at once, without a request, when no token is stored', async () => {
    const { store } = await startWith(null);
    expect(store.getState()).toMatchObject({ user: null, ready: false });
    await store.getState().bootstrap();
    expect(store.getState()).toMatchObject({ user: null, ready: true });
    expect(api.requests).toHaveLength(0);
  });

  it('restores the user of an accepted token', async () => {
    const { store, tokenStore } = await startWith('good');
    api.on('/api/v1/auth/me', json(200, envelope({ id: 1, name: 'n', email: 'e', role: 'vip' })));
    await store.getState().bootstrap();
    expect(store.getState().user).toMatchObject({ role: 'vip' });
    expect(store.getState().ready).toBe(true);
    expect(await tokenStore.get()).toBe('good');
  });

  it.each([
    ['refused', json(401, { success: false, data: null, meta: null, errors: null })],
    ['unreachable', ((_request, response) => response.destroy()) as Parameters<TestServer['on']>[1]],
  ])('drops a token the service %s and ends signed out', async (_case, handler) => {
    const { store, tokenStore } = await startWith('stale');
    api.on('/api/v1/auth/me', handler);
    await store.getState().bootstrap();
    expect(store.getState()).toMatchObject({ user: null, ready: true });
    expect(await tokenStore.get()).toBeNull();
  });

  it('keeps a sign-in that finished while a failing restore was still running', async () => {
    const { store, tokenStore } = await startWith('stale');
    let answer: (() => void) | undefined;
    api.on('/api/v1/auth/me', (_request, response) => {
      answer = () => response.destroy();
    });
    const restoring = store.getState().bootstrap();
    while (!answer) await new Promise((resolve) => setTimeout(resolve, 5));
    await tokenStore.set('fresh');
    store.getState().setUser({ id: 2, name: 'n', email: 'e', role: 'user', emailVerifiedAt: null, createdAt: null });
    answer();
    await restoring;
    expect(store.getState()).toMatchObject({ user: { id: 2 }, ready: true });
    expect(await tokenStore.get()).toBe('fresh');
  });
});
