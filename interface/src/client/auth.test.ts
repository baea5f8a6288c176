// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startPrivateApiServer } from './testing/apiServer';
import { envelope, json, type TestServer } from './testing/testServer';

let api: TestServer;
let auth: typeof import('./auth');
let tokens: typeof import('./tokenStore');

beforeAll(async () => {
  api = await startPrivateApiServer();
  auth = await import('./auth');
  tokens = await import('./tokenStore');
}, 60_000);
afterAll(() => api.close());
afterEach(async () => {
  api.reset();
  await tokens.tokenStore.clear();
});

const serviceUser = {
  id: 7,
  name: 'سارا',
  email: 'sara@cinavo.test',
  role: 'user',
  email_verified_at: null,
  created_at: '2026-01-02T03:04:05Z',
};

describe('normalizeLoginEmail', () => {
  it.each([
    ['  User@Example.COM  ', 'user@example.com'],
    ['\u200Fuser@example.com\u200E', 'user@example.com'],
    ['us\u200Ber\u200C@\u200Dex\u202Aam\u202Bp\u202Cl\u202De\u202E.com', 'user@example.com'],
    ['\u2060\u2066user\u2067@\u2068example.com\u2069', 'user@example.com'],
    ['\uFEFF\u00A0\u2003user@example.com\u3000\n', 'user@example.com'],
    // Full case mapping, not ASCII only.
    ['ÄLİ@EXAMPLE.COM', 'äli̇@example.com'],
    ['a b@example.com', 'a b@example.com'],
  ])('%j becomes %j', (typed, sent) => {
    expect(auth.normalizeLoginEmail(typed)).toBe(sent);
  });
});

describe('device name', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15', 'Cinavo Mobile - Macintosh'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'Cinavo Mobile - Linux'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Cinavo Mobile - Windows'],
    ['', 'Cinavo Mobile - device'],
    ['curl/8.0', 'Cinavo Mobile - device'],
  ])('%j gives %j', (userAgent, name) => {
    expect(auth.deviceNameFrom(userAgent)).toBe(name);
  });
});

describe('mapUser', () => {
  it('prefers the service members, falls back to camelCase ones and defaults to null', () => {
    expect(auth.mapUser(serviceUser)).toEqual({
      id: 7,
      name: 'سارا',
      email: 'sara@cinavo.test',
      role: 'user',
      emailVerifiedAt: null,
      createdAt: '2026-01-02T03:04:05Z',
    });
    const mapped = auth.mapUser({ ...serviceUser, email_verified_at: '2026-02-01T00:00:00Z' });
    expect(auth.mapUser(mapped)).toEqual(mapped);
    expect(auth.mapUser({ created_at: null, createdAt: 'x', emailVerifiedAt: null })).toMatchObject({
      createdAt: 'x',
      emailVerifiedAt: null,
    });
  });
});

describe('account endpoints', () => {
  it('signs in with the members in order, stores the token first and returns the user', async () => {
    api.on('/api/v1/auth/token', json(200, envelope({ access_token: 'tok-1', user: serviceUser })));
    const user = await auth.login('  Sara@Cinavo.TEST', 'pass word ');
    expect(user).toMatchObject({ name: 'سارا', role: 'user' });
    expect(await tokens.tokenStore.get()).toBe('tok-1');
    const [request] = api.requests;
    expect(request?.method).toBe('POST');
    expect(request?.headers.authorization).toBeUndefined();
    expect(request?.body).toBe(
      JSON.stringify({ email: 'sara@cinavo.test', password: 'pass word ', device_name: 'Cinavo Mobile - device' }),
    );
  });

  it('signs up with a trimmed name and both passwords as typed', async () => {
    api.on('/api/v1/auth/register-token', json(201, envelope({ access_token: 'tok-2', user: serviceUser })));
    await auth.register('  سارا  ', 'SARA@cinavo.test', ' 12345678', '12345678 ');
    expect(Object.entries(JSON.parse(api.requests[0]?.body ?? '{}'))).toEqual([
      ['name', 'سارا'],
      ['email', 'sara@cinavo.test'],
      ['password', ' 12345678'],
      ['password_confirmation', '12345678 '],
      ['device_name', 'Cinavo Mobile - device'],
    ]);
    expect(await tokens.tokenStore.get()).toBe('tok-2');
  });

  it('passes a refused sign-up on unchanged and stores nothing', async () => {
    api.on(
      '/api/v1/auth/register-token',
      json(422, { success: false, data: null, meta: null, errors: {}, message: 'این ایمیل قبلاً ثبت شده است.' }),
    );
    await expect(auth.register('سارا', 'sara@cinavo.test', '12345678', '12345678')).rejects.toMatchObject({
      message: 'این ایمیل قبلاً ثبت شده است.',
      kind: 'validation',
      status: 422,
    });
    expect(await tokens.tokenStore.get()).toBeNull();
  });

  it('refuses a success that carries no token', async () => {
    api.on('/api/v1/auth/token', json(200, envelope({ user: serviceUser })));
    await expect(auth.login('sara@cinavo.test', '12345678')).rejects.toMatchObject({
      message: 'پاسخ نامعتبر از سرور دریافت شد.',
    });
    expect(await tokens.tokenStore.get()).toBeNull();
  });

  it('reads the signed-in user with the token', async () => {
    await tokens.tokenStore.set('tok-3');
    api.on('/api/v1/auth/me', json(200, envelope(serviceUser)));
    expect(await auth.me()).toMatchObject({ email: 'sara@cinavo.test' });
    expect(api.requests[0]?.headers.authorization).toBe('Bearer tok-3');
  });

  it('clears the token on sign-out whether or not the service answers', async () => {
    await tokens.tokenStore.set('tok-4');
    api.on('/api/v1/auth/logout', json(200, envelope(null)));
    await auth.logout();
    expect(api.requests[0]?.headers.authorization).toBe('Bearer tok-4');
    expect(await tokens.tokenStore.get()).toBeNull();

    await tokens.tokenStore.set('tok-5');
    api.on('/api/v1/auth/logout', (_request, response) => response.destroy());
    await expect(auth.logout()).rejects.toMatchObject({ kind: 'network' });
    expect(await tokens.tokenStore.get()).toBeNull();
  });
});
