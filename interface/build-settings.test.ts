// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { resolveBuildSettings } from './build-settings';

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
});
