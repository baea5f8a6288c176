// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contentSecurityPolicy, defineBuildSettings, resolveBuildSettings, serviceMeta } from './build-settings';

describe('build settings', () => {
  it.each([
    [{}, 'http://127.0.0.1:8080/api/v1', 'http://127.0.0.1:8080'],
    [{ CINAVO_PROFILE: 'dev' }, 'http://127.0.0.1:8080/api/v1', 'http://127.0.0.1:8080'],
    [{ CINAVO_DEVAPI_ORIGIN: 'http://127.0.0.1:4321' }, 'http://127.0.0.1:4321/api/v1', 'http://127.0.0.1:4321'],
    [
      { CINAVO_PROFILE: 'release', CINAVO_API_HOST: 'api.example.org' },
      'https://api.example.org/api/v1',
      'https://api.github.com',
    ],
  ])('resolves %j', (env, apiBaseUrl, githubApiOrigin) => {
    expect(resolveBuildSettings(env)).toMatchObject({ apiBaseUrl, githubApiOrigin });
  });

  it('gives release builds the real GitHub origins and no loopback address', () => {
    const release = resolveBuildSettings({ CINAVO_PROFILE: 'release' });
    expect(release.githubWebOrigin).toBe('https://github.com');
    expect(JSON.stringify(release)).not.toMatch(/127\.0\.0\.1|localhost/);
  });

  it.each([
    [{ CINAVO_PROFILE: 'staging' }],
    [{ CINAVO_PROFILE: 'release', CINAVO_DEVAPI_ORIGIN: 'http://127.0.0.1:1' }],
    [{ CINAVO_DEVAPI_ORIGIN: 'http://127.0.0.1:1/api' }],
    [{ CINAVO_PROFILE: 'release', CINAVO_API_HOST: 'evil.example/x' }],
  ])('refuses %j', (env) => {
    expect(() => resolveBuildSettings(env)).toThrow();
  });

  it.each([
    [{}, 'http://127.0.0.1:8080'],
    [{ CINAVO_DEVAPI_ORIGIN: 'http://127.0.0.1:4321' }, 'http://127.0.0.1:4321'],
    [{ CINAVO_PROFILE: 'release', CINAVO_API_HOST: 'api.example.org' }, 'https://api.example.org'],
  ])('gives the pages of %j a policy that names only the service and the page itself', (env, api) => {
    const settings = resolveBuildSettings(env);
    const policy = new Map(
      contentSecurityPolicy(settings, ['abc='])
        .split('; ')
        .map((directive) => {
          const [name = '', ...sources] = directive.split(' ');
          return [name, sources];
        }),
    );
    expect(policy.get('default-src')).toEqual(["'self'"]);
    expect(policy.get('script-src')).toEqual(["'self'"]);
    expect(policy.get('style-src')).toEqual(["'self'", "'sha256-abc='"]);
    expect(policy.get('img-src')).toEqual(["'self'", 'data:', 'blob:', api]);
    expect(policy.get('media-src')).toEqual(["'self'", 'data:', 'blob:', api]);
    expect(policy.get('connect-src')).toEqual([...new Set(["'self'", api, settings.githubApiOrigin])]);
    for (const closed of ['object-src', 'base-uri', 'form-action', 'frame-src'])
      expect(policy.get(closed)).toEqual(["'none'"]);
  });

  it('keeps loopback addresses out of the release policy', () => {
    const policy = contentSecurityPolicy(resolveBuildSettings({ CINAVO_PROFILE: 'release' }), []);
    expect(policy).toContain("connect-src 'self' https://api.cinavo.example https://api.github.com;");
    expect(policy).not.toMatch(/127\.0\.0\.1|localhost|\*|unsafe/);
  });

  it.each([
    [{}, '<meta name="cinavo-service" content="http://127.0.0.1:8080" />', 'true'],
    [
      { CINAVO_DEVAPI_ORIGIN: 'http://127.0.0.1:4321' },
      '<meta name="cinavo-service" content="http://127.0.0.1:4321" />',
      'true',
    ],
    [{ CINAVO_PROFILE: 'release' }, '', 'false'],
  ])('lets the start page of %j name its service only outside release builds', (env, meta, fromPage) => {
    const settings = resolveBuildSettings(env);
    expect(serviceMeta(settings)).toBe(meta);
    expect(defineBuildSettings(settings).__CINAVO_SERVICE_FROM_PAGE__).toBe(fromPage);
  });
});
