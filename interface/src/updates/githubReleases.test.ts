// @vitest-environment node
import type { IncomingHttpHeaders } from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../client/apiError';
import { createLoopbackBridge } from '../client/testing/loopbackBridge';
import { json, startTestServer, type Handler, type TestServer } from '../client/testing/testServer';
import { shouldRetryReleaseCheck } from './githubReleases';
import { RELEASE_CHECK_TEXTS } from './texts';

type Module = typeof import('./githubReleases');

const LISTING_PATH = '/repos/dovrel-maker/cinavo-releases/releases';

let github: TestServer;

// Both GitHub origins point at this file's own server; modules that read them are imported afresh,
// which also gives every test an empty listing memory.
beforeAll(async () => {
  github = await startTestServer();
  const globals = globalThis as Record<string, unknown>;
  globals.__CINAVO_GITHUB_API_ORIGIN__ = github.origin;
  globals.__CINAVO_GITHUB_WEB_ORIGIN__ = github.origin;
});
afterAll(() => github.close());

async function until(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((resolve) => setImmediate(resolve));
}

async function failure(promise: Promise<unknown>): Promise<Pick<ApiError, 'message' | 'kind' | 'status'>> {
  try {
    await promise;
  } catch (error) {
    expect((error as Error).name).toBe('ApiError');
    const { message, kind, status } = error as ApiError;
    return { message, kind, status };
  }
  throw new Error('expected a failure');
}

function listing(count: number): unknown[] {
  return Array.from({ length: count }, (_, i) => ({ tag_name: `v1.0.${i}` }));
}

function answer(status: number, body: unknown, headers: Record<string, string> = {}): Handler {
  return (_request, response) => {
    response.writeHead(status, { 'Content-Type': 'application/json', ...headers });
    response.end(typeof body === 'string' ? body : JSON.stringify(body));
  };
}

// Answers in turn, one per request.
function inTurn(...handlers: Handler[]): Handler {
  let next = 0;
  return (request, response) => {
    const handler = handlers[Math.min(next, handlers.length - 1)];
    next += 1;
    handler?.(request, response);
  };
}

const paths = [
  { path: 'the web view fetch', bridge: false },
  { path: 'the host egress', bridge: true },
];

describe.each(paths)('githubReleasesRequest over $path', ({ bridge }) => {
  let releases: Module;
  const seen: { url: string; headers: IncomingHttpHeaders }[] = [];

  beforeEach(async () => {
    vi.resetModules();
    if (bridge) vi.stubGlobal('window', { __CINAVO_HOST__: createLoopbackBridge() });
    releases = await import('./githubReleases');
  });
  afterEach(() => {
    github.reset();
    seen.length = 0;
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  function serve(...handlers: Handler[]): void {
    const turn = inTurn(...handlers);
    github.on(LISTING_PATH, (request, response) => {
      seen.push({ url: request.url ?? '', headers: request.headers });
      turn(request, response);
    });
  }

  it('asks for one page of 20 with the API headers and nothing conditional at first', async () => {
    serve(json(200, listing(2)));
    expect(await releases.githubReleasesRequest()).toEqual(listing(2));
    expect(seen[0]?.url).toBe(`${LISTING_PATH}?per_page=20`);
    expect(seen[0]?.headers).toMatchObject({
      accept: 'application/vnd.github+json',
      'x-github-api-version': '2026-03-10',
      'user-agent': 'Cinavo-Desktop',
    });
    expect(seen[0]?.headers).not.toHaveProperty('if-none-match');
  });

  it('asks conditionally with the remembered tag and reuses the listing on 304', async () => {
    serve(answer(200, listing(3), { ETag: '"v1"' }), answer(304, ''), answer(200, listing(1)), answer(200, listing(2)));
    expect(await releases.githubReleasesRequest()).toEqual(listing(3));
    expect(await releases.githubReleasesRequest()).toEqual(listing(3));
    expect(seen[1]?.headers['if-none-match']).toBe('"v1"');
    // A listing without a tag leaves nothing to ask conditionally with.
    expect(await releases.githubReleasesRequest()).toEqual(listing(1));
    expect(seen[2]?.headers['if-none-match']).toBe('"v1"');
    expect(await releases.githubReleasesRequest()).toEqual(listing(2));
    expect(seen[3]?.headers).not.toHaveProperty('if-none-match');
  });

  it('keeps the remembered listing and tag through a failed check', async () => {
    serve(answer(200, listing(3), { ETag: '"v1"' }), answer(200, listing(21), { ETag: '"v2"' }), answer(304, ''));
    await releases.githubReleasesRequest();
    expect((await failure(releases.githubReleasesRequest())).kind).toBe('unknown');
    expect(await releases.githubReleasesRequest()).toEqual(listing(3));
    expect(seen[2]?.headers['if-none-match']).toBe('"v1"');
  });

  it.each<[string, Handler, Pick<ApiError, 'message' | 'kind' | 'status'>]>([
    [
      '304 with nothing remembered',
      answer(304, ''),
      { message: RELEASE_CHECK_TEXTS.checkFailed, kind: 'server', status: 304 },
    ],
    [
      '403',
      answer(403, { message: 'rate limit' }),
      { message: RELEASE_CHECK_TEXTS.checkFailed, kind: 'server', status: 403 },
    ],
    ['404', answer(404, {}), { message: RELEASE_CHECK_TEXTS.checkFailed, kind: 'server', status: 404 }],
    ['500', answer(500, 'oops'), { message: RELEASE_CHECK_TEXTS.checkFailed, kind: 'server', status: 500 }],
    [
      '21 releases',
      answer(200, listing(21)),
      { message: RELEASE_CHECK_TEXTS.invalidListing, kind: 'unknown', status: undefined },
    ],
    [
      'an object',
      answer(200, { releases: [] }),
      { message: RELEASE_CHECK_TEXTS.invalidListing, kind: 'unknown', status: undefined },
    ],
    [
      'a body that is not JSON',
      answer(200, '[{'),
      { message: RELEASE_CHECK_TEXTS.network, kind: 'network', status: undefined },
    ],
    [
      'a redirect',
      (_request, response) => response.writeHead(302, { Location: `${github.origin}/elsewhere` }).end(),
      { message: RELEASE_CHECK_TEXTS.network, kind: 'network', status: undefined },
    ],
  ])('fails on %s', async (_case, handler, expected) => {
    github.on('/elsewhere', json(200, listing(1)));
    serve(handler);
    expect(await failure(releases.githubReleasesRequest())).toEqual(expected);
    expect(github.requests.map((request) => request.path)).toEqual([LISTING_PATH]);
  });

  it('gives up after 12 seconds', async () => {
    serve(() => undefined);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const outcome = releases.githubReleasesRequest().then(
      () => null,
      (error: ApiError) => ({ message: error.message, kind: error.kind }),
    );
    await until(() => seen.length === 1);
    await vi.advanceTimersByTimeAsync(11_990);
    const early = await Promise.race([outcome, new Promise((resolve) => setImmediate(() => resolve('pending')))]);
    expect(early).toBe('pending');
    await vi.advanceTimersByTimeAsync(20);
    expect(await outcome).toEqual({ message: RELEASE_CHECK_TEXTS.timeout, kind: 'timeout' });
    expect(await github.requests[0]?.closedEarly).toBe(true);
  });

  it('reads a refused connection as no connection', async () => {
    const closed = await startTestServer();
    const globals = globalThis as Record<string, unknown>;
    globals.__CINAVO_GITHUB_API_ORIGIN__ = closed.origin;
    await closed.close();
    try {
      vi.resetModules();
      const unreachable: Module = await import('./githubReleases');
      expect(await failure(unreachable.githubReleasesRequest())).toMatchObject({ kind: 'network' });
    } finally {
      globals.__CINAVO_GITHUB_API_ORIGIN__ = github.origin;
    }
  });
});

describe('getLatestAppRelease', () => {
  afterEach(() => github.reset());

  it('reads the listing and picks the release for the platform', async () => {
    vi.resetModules();
    const { getLatestAppRelease } = await import('./githubReleases');
    const { RELEASE_DOWNLOAD_PREFIX } = await import('./releases');
    const name = 'Cinavo_1.0.3_amd64.deb';
    github.on(
      LISTING_PATH,
      json(200, [
        {
          tag_name: 'v1.0.3',
          draft: false,
          prerelease: false,
          body: 'یادداشت',
          assets: [
            { name, state: 'uploaded', size: 1, browser_download_url: `${RELEASE_DOWNLOAD_PREFIX}1.0.3/${name}` },
          ],
        },
      ]),
    );
    expect(await getLatestAppRelease('linux')).toEqual({
      platform: 'linux',
      version: '1.0.3',
      downloadUrl: `${github.origin}/dovrel-maker/cinavo-releases/releases/download/v1.0.3/${name}`,
      notes: 'یادداشت',
    });
    expect(await getLatestAppRelease('macos')).toBeNull();
  });
});

describe('shouldRetryReleaseCheck', () => {
  it.each<[string, unknown, number, boolean]>([
    ['a network failure, first time', new ApiError('x', { kind: 'network' }), 0, true],
    ['a network failure, second time', new ApiError('x', { kind: 'network' }), 1, false],
    ['a 500', new ApiError('x', { kind: 'server', status: 500 }), 0, true],
    ['a 403', new ApiError('x', { kind: 'server', status: 403 }), 0, false],
    ['a 404', new ApiError('x', { kind: 'server', status: 404 }), 0, false],
    ['a 429', new ApiError('x', { kind: 'server', status: 429 }), 0, false],
    ['a plain error', new Error('اطلاعات نسخه معتبر نیست.'), 0, true],
  ])('%s: retry %s', (_case, error, failures, retried) => {
    expect(shouldRetryReleaseCheck(failures, error)).toBe(retried);
  });
});
