// @vitest-environment node
import { QueryClient } from '@tanstack/react-query';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { User } from '../client/auth';
import { startPrivateApiServer } from '../client/testing/apiServer';
import { envelope, json, type TestServer } from '../client/testing/testServer';

let api: TestServer;
let modules: {
  session: typeof import('./session');
  useAuthStore: typeof import('./authStore').useAuthStore;
  tokenStore: typeof import('../client/tokenStore').tokenStore;
};

beforeAll(async () => {
  api = await startPrivateApiServer();
  modules = {
    session: await import('./session'),
    useAuthStore: (await import('./authStore')).useAuthStore,
    tokenStore: (await import('../client/tokenStore')).tokenStore,
  };
}, 60_000);
afterAll(() => api.close());
beforeEach(async () => {
  api.reset();
  modules.useAuthStore.setState({ user: null, ready: true });
  await modules.tokenStore.clear();
});

const user: User = {
  id: 7,
  name: 'سارا',
  email: 'sara@cinavo.test',
  role: 'user',
  emailVerifiedAt: null,
  createdAt: null,
};

describe('session changes', () => {
  it.each([
    ['signed-in', { kind: 'signed-in', user }, { user, cache: [['access-token'], ['current-subscription']] }],
    ['signed-out', { kind: 'signed-out' }, { user: null, cache: 'clear' }],
    ['payment-started', { kind: 'payment-started' }, { cache: [['current-subscription']] }],
    ['payment-paid', { kind: 'payment-paid' }, { cache: [['current-subscription'], ['subscription-purchases']] }],
  ] as const)('%s', (_kind, change, effects) => {
    expect(modules.session.sessionEffectsOf(change)).toStrictEqual(effects);
  });
});

// A cache holding one entry of every key a session change may touch, plus one it never does.
function filledCache(): QueryClient {
  const client = new QueryClient();
  for (const key of [
    ['access-token'],
    ['current-subscription'],
    ['subscription-purchases'],
    ['access-policy'],
    ['favorites'],
  ]) {
    client.setQueryData(key, 'old');
  }
  return client;
}

function invalidatedKeys(client: QueryClient): unknown[] {
  return client
    .getQueryCache()
    .findAll({ predicate: (query) => query.state.isInvalidated })
    .map((query) => query.queryKey);
}

const signedInAnswer = json(200, envelope({ access_token: 'tok-1', user: { ...user, email_verified_at: null } }));

describe('session against the service', () => {
  it.each([
    ['signIn', '/api/v1/auth/token', (session: import('./session').Session) => session.signIn('Sara@Cinavo.test', 'p')],
    [
      'signUp',
      '/api/v1/auth/register-token',
      (session: import('./session').Session) => session.signUp('سارا', 'sara@cinavo.test', 'p', 'p'),
    ],
  ])('%s stores the token, signs the user in and marks the token and subscription stale', async (_name, path, act) => {
    api.on(path, signedInAnswer);
    const client = filledCache();
    await act(modules.session.createSession(client));
    expect(await modules.tokenStore.get()).toBe('tok-1');
    expect(modules.useAuthStore.getState().user).toMatchObject({ id: 7, name: 'سارا' });
    expect(invalidatedKeys(client)).toEqual([['access-token'], ['current-subscription']]);
  });

  it('changes nothing when the service refuses a sign-in', async () => {
    api.on('/api/v1/auth/token', json(422, { success: false, data: null, meta: null, errors: {}, message: 'نشد' }));
    const client = filledCache();
    await expect(modules.session.createSession(client).signIn('sara@cinavo.test', 'p')).rejects.toThrow('نشد');
    expect(await modules.tokenStore.get()).toBeNull();
    expect(modules.useAuthStore.getState().user).toBeNull();
    expect(invalidatedKeys(client)).toEqual([]);
  });

  it.each([
    ['accepted', json(200, envelope(null))],
    ['unreachable', ((_request, response) => response.destroy()) as Parameters<TestServer['on']>[1]],
  ])('signs out when the service is %s: no token, no user, an empty cache', async (_case, handler) => {
    api.on('/api/v1/auth/logout', handler);
    await modules.tokenStore.set('tok-1');
    modules.useAuthStore.setState({ user });
    const client = filledCache();
    await modules.session.createSession(client).signOut();
    expect(api.requests.map((request) => request.headers.authorization)).toEqual(['Bearer tok-1']);
    expect(await modules.tokenStore.get()).toBeNull();
    expect(modules.useAuthStore.getState().user).toBeNull();
    expect(client.getQueryCache().getAll()).toEqual([]);
  });
});
