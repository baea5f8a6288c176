// Compile-time settings shared by the Vite build and the Vitest runs.
export type BuildProfile = 'local' | 'dev' | 'release';

export interface BuildSettings {
  profile: BuildProfile;
  apiBaseUrl: string;
  githubApiOrigin: string;
  githubWebOrigin: string;
  appVariant: string;
}

const DEVAPI_ORIGIN = 'http://127.0.0.1:8080';
const API_PREFIX = '/api/v1';

function readProfile(value: string | undefined): BuildProfile {
  const profile = value === undefined || value === '' ? 'local' : value;
  if (profile === 'local' || profile === 'dev' || profile === 'release') return profile;
  throw new Error(`CINAVO_PROFILE must be local, dev or release, not "${profile}"`);
}

function readOrigin(name: string, value: string): string {
  const url = new URL(value);
  if (url.origin !== value.replace(/\/$/, '')) throw new Error(`${name} must be a bare origin, not "${value}"`);
  return url.origin;
}

export function resolveBuildSettings(env: Record<string, string | undefined>): BuildSettings {
  const profile = readProfile(env.CINAVO_PROFILE);
  const appVariant = env.CINAVO_APP_VARIANT ?? '';
  if (profile === 'release') {
    if (env.CINAVO_DEVAPI_ORIGIN) throw new Error('CINAVO_DEVAPI_ORIGIN applies to local and dev builds only');
    const host = env.CINAVO_API_HOST || 'api.cinavo.example';
    const apiOrigin = readOrigin('CINAVO_API_HOST', `https://${host}`);
    return {
      profile,
      apiBaseUrl: `${apiOrigin}${API_PREFIX}`,
      githubApiOrigin: 'https://api.github.com',
      githubWebOrigin: 'https://github.com',
      appVariant,
    };
  }
  // Test runs point a build at their own devapi; everyone else gets the default instance.
  const devapi = readOrigin('CINAVO_DEVAPI_ORIGIN', env.CINAVO_DEVAPI_ORIGIN || DEVAPI_ORIGIN);
  return {
    profile,
    apiBaseUrl: `${devapi}${API_PREFIX}`,
    githubApiOrigin: devapi,
    githubWebOrigin: devapi,
    appVariant,
  };
}

export function defineBuildSettings(settings: BuildSettings): Record<string, string> {
  return {
    __CINAVO_API_BASE_URL__: JSON.stringify(settings.apiBaseUrl),
    __CINAVO_GITHUB_API_ORIGIN__: JSON.stringify(settings.githubApiOrigin),
    __CINAVO_GITHUB_WEB_ORIGIN__: JSON.stringify(settings.githubWebOrigin),
    __CINAVO_APP_VARIANT__: JSON.stringify(settings.appVariant),
    __CINAVO_SERVICE_FROM_PAGE__: JSON.stringify(settings.profile !== 'release'),
  };
}

// Local and dev start pages name their service, so that a test host can point the embedded
// interface at the devapi its suite started on a free port; a release page names none.
export function serviceMeta(settings: BuildSettings): string {
  if (settings.profile === 'release') return '';
  return `<meta name="cinavo-service" content="${new URL(settings.apiBaseUrl).origin}" />`;
}

// The policy of the app's own pages: they load and reach only their own files and the origins the
// build points at, so a foreign fetch, image, beacon or socket is refused by the web view itself
// and the host's allow-list is the only other way out. `inlineStyleHashes` are the sha256 digests
// (base64) of the start page's inline styles.
export function contentSecurityPolicy(settings: BuildSettings, inlineStyleHashes: readonly string[]): string {
  const api = new URL(settings.apiBaseUrl).origin;
  const directives = [
    ['default-src', "'self'"],
    ['script-src', "'self'"],
    ['style-src', "'self'", ...inlineStyleHashes.map((hash) => `'sha256-${hash}'`)],
    ['img-src', "'self'", 'data:', 'blob:', api],
    ['media-src', "'self'", 'data:', 'blob:', api],
    ['connect-src', "'self'", ...new Set([api, settings.githubApiOrigin])],
    ['font-src', "'self'"],
    ['object-src', "'none'"],
    ['base-uri', "'none'"],
    ['form-action', "'none'"],
    ['frame-src', "'none'"],
  ];
  return directives.map((directive) => directive.join(' ')).join('; ');
}
