// @vitest-environment node
import type { IncomingMessage, ServerResponse } from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiError } from './apiError';
import { createLoopbackBridge, type LoopbackBridge } from './testing/loopbackBridge';
import { envelope, json, startTestServer, type TestServer } from './testing/testServer';
import { TRANSPORT_TEXTS } from './texts';

type Transport = typeof import('./transport');
type Tokens = typeof import('./tokenStore');

let api: TestServer;
let foreign: TestServer;

beforeAll(async () => {
  api = await startTestServer(Number(process.env.CINAVO_TEST_API_PORT));
  foreign = await startTestServer();
});
afterAll(async () => {
  await api.close();
  await foreign.close();
});

// Waits on the event loop itself, so that faked timers do not move.
async function until(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((resolve) => setImmediate(resolve));
}

function hold(): (request: IncomingMessage, response: ServerResponse) => void {
  return () => undefined;
}

async function failure(promise: Promise<unknown>): Promise<ApiError> {
  try {
    await promise;
  } catch (error) {
    return error as ApiError;
  }
  throw new Error('expected a failure');
}

function summary(error: ApiError) {
  return { name: error.name, message: error.message, kind: error.kind, status: error.status, code: error.code };
}

const SUBTITLE_LIMIT = 2 * 1024 * 1024;

const paths = [
  { path: 'the web view fetch', bridge: false },
  { path: 'the host egress', bridge: true },
];

describe.each(paths)('over $path', ({ bridge }) => {
  let transport: Transport;
  let tokens: Tokens;
  let host: LoopbackBridge | null;

  beforeEach(async () => {
    vi.resetModules();
    host = bridge ? createLoopbackBridge() : null;
    if (host) vi.stubGlobal('window', { __CINAVO_HOST__: host });
    transport = await import('./transport');
    tokens = await import('./tokenStore');
    if (host) {
      // The loopback stand-in has no credential store; keep the token in memory for these requests.
      let stored: string | null = null;
      const egress = host.invoke.bind(host);
      host.invoke = (name, args) => {
        if (name === 'get_access_token') return Promise.resolve(stored);
        if (name === 'set_access_token') return Promise.resolve((stored = String(args?.token)));
        if (name === 'clear_access_token') return Promise.resolve((stored = null));
        return egress(name, args);
      };
    }
  });
  afterEach(() => {
    api.reset();
    foreign.reset();
    vi.unstubAllGlobals();
  });

  describe('apiRequest', () => {
    it('returns the envelope of a successful answer, with or without a leading slash', async () => {
      api.on('/api/v1/movies', json(200, envelope([{ id: 1 }], { meta: { pagination: {} }, extra: 1 })));
      const a = await transport.apiRequest('movies');
      const b = await transport.apiRequest('/movies?page=2');
      expect(a.data).toEqual([{ id: 1 }]);
      expect(b.meta).toEqual({ pagination: {} });
      expect(api.requests.map((r) => r.path)).toEqual(['/api/v1/movies', '/api/v1/movies']);
    });

    it.each([
      [
        '200 with success false',
        200,
        envelope(null, { success: false, message: 'خطای سرویس' }),
        'خطای سرویس',
        'unknown',
        undefined,
      ],
      ['200 with success 0', 200, envelope(null, { success: 0 }), TRANSPORT_TEXTS.requestFailed, 'unknown', undefined],
      [
        '200 with success ""',
        200,
        envelope(null, { success: '' }),
        TRANSPORT_TEXTS.requestFailed,
        'unknown',
        undefined,
      ],
      [
        '200 with success null',
        200,
        envelope(null, { success: null }),
        TRANSPORT_TEXTS.requestFailed,
        'unknown',
        undefined,
      ],
      [
        '401',
        401,
        envelope(null, { success: false, message: 'وارد شوید', error_code: 'AUTH' }),
        'وارد شوید',
        'unauthorized',
        'AUTH',
      ],
      ['403', 403, envelope(null, { success: false, error_code: 7 }), TRANSPORT_TEXTS.requestFailed, 'forbidden', 7],
      ['404', 404, envelope(null, { success: false, message: 'پیدا نشد' }), 'پیدا نشد', 'not-found', undefined],
      [
        '422 with an empty message',
        422,
        envelope(null, { success: false, message: '' }),
        TRANSPORT_TEXTS.requestFailed,
        'validation',
        undefined,
      ],
      ['500', 500, envelope(null, { success: false, message: 5 }), TRANSPORT_TEXTS.requestFailed, 'server', undefined],
      ['503 with success true', 503, envelope(null), TRANSPORT_TEXTS.requestFailed, 'server', undefined],
      ['409', 409, envelope(null, { success: false }), TRANSPORT_TEXTS.requestFailed, 'unknown', undefined],
      [
        '404 without errors',
        404,
        { success: false, data: null, meta: null },
        TRANSPORT_TEXTS.invalidResponse,
        'unknown',
        undefined,
      ],
      ['200 with a JSON array', 200, [1, 2], TRANSPORT_TEXTS.invalidResponse, 'unknown', undefined],
      ['200 with JSON null', 200, 'null', TRANSPORT_TEXTS.invalidResponse, 'unknown', undefined],
    ])('classifies %s', async (_case, status, body, message, kind, code) => {
      api.on('/api/v1/x', json(status, body));
      expect(summary(await failure(transport.apiRequest('x')))).toEqual({
        name: 'ApiError',
        message,
        kind,
        status,
        code,
      });
    });

    it.each([
      [
        'an HTML 502',
        (_q: IncomingMessage, s: ServerResponse) =>
          s.writeHead(502, { 'Content-Type': 'text/html' }).end('<html>Bad gateway</html>'),
      ],
      ['an empty 204', (_q: IncomingMessage, s: ServerResponse) => s.writeHead(204).end()],
      ['a dropped connection', (q: IncomingMessage) => q.socket.destroy()],
    ])('reports %s as a network failure without a status', async (_case, handler) => {
      api.on('/api/v1/x', handler);
      expect(summary(await failure(transport.apiRequest('x')))).toEqual({
        name: 'ApiError',
        message: TRANSPORT_TEXTS.network,
        kind: 'network',
        status: undefined,
        code: undefined,
      });
    });

    it('gives up at the time limit and cancels the request on the wire', async () => {
      api.on('/api/v1/slow', hold());
      const error = await failure(transport.apiRequest('slow', { timeoutMs: 300 }));
      expect(summary(error)).toMatchObject({ message: TRANSPORT_TEXTS.timeout, kind: 'timeout', status: undefined });
      expect(await api.requests[0]?.closedEarly).toBe(true);
    });

    it('counts a body that stalls half way against the time limit', async () => {
      api.on('/api/v1/stall', (_q, s) => {
        s.writeHead(200, { 'Content-Type': 'application/json' });
        s.write('{"success": true, "data": ');
      });
      const error = await failure(transport.apiRequest('stall', { timeoutMs: 300 }));
      expect(error.kind).toBe('timeout');
    });

    it('builds the standard headers from the options and the stored token', async () => {
      api.on('/api/v1/echo', json(200, envelope(null)));
      await transport.apiRequest('echo', { authenticated: true });
      await tokens.tokenStore.set('tok-1');
      await transport.apiRequest('echo', { authenticated: true, method: 'POST', body: '{"a":1}' });
      await transport.apiRequest('echo', { headers: { 'Accept-Language': 'en', 'X-Extra': 'yes' } });
      await tokens.tokenStore.clear();
      await transport.apiRequest('echo', { authenticated: true, body: '' });

      const [anonymous, withToken, overridden, afterSignOut] = api.requests;
      expect(anonymous?.headers).toMatchObject({ accept: 'application/json', 'accept-language': 'fa' });
      expect(anonymous?.headers.authorization).toBeUndefined();
      expect(anonymous?.headers['content-type']).toBeUndefined();
      expect(withToken).toMatchObject({ method: 'POST', body: '{"a":1}' });
      expect(withToken?.headers).toMatchObject({ authorization: 'Bearer tok-1', 'content-type': 'application/json' });
      expect(overridden?.headers).toMatchObject({ 'accept-language': 'en', 'x-extra': 'yes' });
      expect(overridden?.headers.authorization).toBeUndefined();
      expect(afterSignOut?.headers.authorization).toBeUndefined();
      expect(afterSignOut?.headers['content-type']).toBeUndefined();
    });
  });

  describe('apiTextRequest', () => {
    it('fetches subtitle text under the API prefix, from the API origin whatever host the address names', async () => {
      api.on('/api/v1/playback/subtitles/9', (_q, s) =>
        s.writeHead(200, { 'Content-Type': 'text/vtt' }).end('WEBVTT\n'),
      );
      expect(await transport.apiTextRequest('playback/subtitles/9?offset=0')).toBe('WEBVTT\n');
      expect(await transport.apiTextRequest(`${foreign.origin}/api/v1/playback/subtitles/9`)).toBe('WEBVTT\n');
      expect(foreign.requests).toHaveLength(0);
      expect(api.requests[0]?.headers.accept).toBe('text/vtt, text/plain;q=0.9');
    });

    it.each([
      ['another host with another path', () => `${foreign.origin}/subtitles/9.vtt`],
      ['a prefix without its slash', () => `${foreign.origin}/api/v1x/9`],
      ['another scheme', () => 'ftp://127.0.0.1/api/x'],
    ])('refuses %s without sending anything', async (_case, url) => {
      const error = await failure(transport.apiTextRequest(url()));
      expect(summary(error)).toMatchObject({
        message: TRANSPORT_TEXTS.subtitleAddress,
        kind: 'validation',
        status: undefined,
      });
      expect(foreign.requests).toHaveLength(0);
      expect(api.requests).toHaveLength(0);
    });

    it.each([
      [401, TRANSPORT_TEXTS.subtitleDenied, 'unauthorized'],
      [403, TRANSPORT_TEXTS.subtitleDenied, 'forbidden'],
      [404, TRANSPORT_TEXTS.subtitleFailed, 'unknown'],
      [422, TRANSPORT_TEXTS.subtitleFailed, 'unknown'],
      [502, TRANSPORT_TEXTS.subtitleFailed, 'server'],
    ])('classifies status %i', async (status, message, kind) => {
      api.on('/api/v1/sub', json(status, envelope(null, { success: false, message: 'ignored' })));
      expect(summary(await failure(transport.apiTextRequest('sub')))).toMatchObject({ message, kind, status });
    });

    // A multi-byte character split across two chunks lands exactly on the limit.
    it.each([
      ['a declared length', true],
      ['no declared length', false],
    ])('reads a body up to 2 MiB and fails one a byte longer, with %s', async (_case, declared) => {
      const atLimit = Buffer.from('WEBVTT\n\n'.padEnd(SUBTITLE_LIMIT - 2, 'x') + 'ی');
      let body = atLimit;
      api.on('/api/v1/sub', (_q, s) => {
        s.writeHead(200, { 'Content-Type': 'text/vtt', ...(declared ? { 'Content-Length': body.length } : {}) });
        s.write(body.subarray(0, body.length - 1));
        setTimeout(() => s.end(body.subarray(body.length - 1)), 20);
      });
      expect(await transport.apiTextRequest('sub')).toBe(atLimit.toString());
      body = Buffer.concat([atLimit, Buffer.from('x')]);
      expect(summary(await failure(transport.apiTextRequest('sub')))).toMatchObject({
        message: TRANSPORT_TEXTS.subtitleFailed,
        kind: 'unknown',
        status: 200,
      });
    });

    it('has its own time-out message', async () => {
      api.on('/api/v1/sub', hold());
      const error = await failure(transport.apiTextRequest('sub', { timeoutMs: 300 }));
      expect(summary(error)).toMatchObject({
        message: TRANSPORT_TEXTS.subtitleTimeout,
        kind: 'timeout',
        status: undefined,
      });
      expect(await api.requests[0]?.closedEarly).toBe(true);
    });
  });

  describe('playbackFetch', () => {
    it('returns the raw answer with the caller’s own headers and no standard set', async () => {
      api.on('/media/a.mp4', (_q, s) => s.writeHead(206, { 'Content-Range': 'bytes 0-3/10' }).end('abcd'));
      const response = await transport.playbackFetch(`${api.origin}/media/a.mp4`, {
        headers: { Range: 'bytes=0-3', Authorization: 'Bearer t' },
      });
      expect(response.status).toBe(206);
      expect(await response.text()).toBe('abcd');
      if (host) expect(host.calls.some((call) => call.name === 'http.fetch_read_body')).toBe(true);
      expect(api.requests[0]?.headers).toMatchObject({ range: 'bytes=0-3', authorization: 'Bearer t' });
      expect(api.requests[0]?.headers.accept).not.toBe('application/json');
      expect(api.requests[0]?.headers['accept-language']).not.toBe('fa');
    });

    it('lets go of a body whose reader stopped half way, and delivers a large one whole and in order', async () => {
      const bytes = Buffer.alloc(1_000_000);
      for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + (i >> 16)) & 0xff;
      api.on('/media/endless.bin', (_q, s) => {
        s.writeHead(200);
        const more = () => void (s.destroyed || s.write(bytes, () => setImmediate(more)));
        more();
      });
      const stopped = await transport.playbackFetch(`${api.origin}/media/endless.bin`);
      const reader = stopped.body?.getReader();
      expect((await reader?.read())?.done).toBe(false);
      await reader?.cancel();
      expect(await api.requests[0]?.closedEarly).toBe(true);

      api.on('/media/big.bin', (_q, s) => s.writeHead(200).end(bytes));
      const whole = await transport.playbackFetch(`${api.origin}/media/big.bin`);
      expect(Buffer.from(await whole.arrayBuffer()).equals(bytes)).toBe(true);
    });

    it('refuses another origin before sending anything', async () => {
      for (const input of [
        `${foreign.origin}/media/a.mp4`,
        new Request(`${foreign.origin}/media/a.mp4`),
        'media/a.mp4',
      ]) {
        const error = await failure(transport.playbackFetch(input));
        expect(summary(error)).toMatchObject({ message: TRANSPORT_TEXTS.playbackAddress, kind: 'validation' });
      }
      expect(foreign.requests).toHaveLength(0);
    });

    it('fails on a redirect instead of following it', async () => {
      api.on('/media/moved.mp4', (_q, s) => s.writeHead(302, { Location: `${api.origin}/media/target.mp4` }).end());
      api.on('/media/target.mp4', (_q, s) => s.writeHead(200).end('x'));
      await expect(transport.playbackFetch(new Request(`${api.origin}/media/moved.mp4`))).rejects.toThrow();
      expect(api.requests.map((r) => r.path)).toEqual(['/media/moved.mp4']);
    });

    it('cancels on the caller’s signal', async () => {
      api.on('/media/slow.mp4', hold());
      const controller = new AbortController();
      const pending = transport.playbackFetch(`${api.origin}/media/slow.mp4`, { signal: controller.signal });
      await vi.waitFor(() => expect(api.requests).toHaveLength(1));
      controller.abort();
      await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
      expect(await api.requests[0]?.closedEarly).toBe(true);
    });
  });
});

describe('the default time limit', () => {
  afterEach(() => {
    api.reset();
    vi.useRealTimers();
  });

  it('is 12 seconds', async () => {
    vi.resetModules();
    const transport: Transport = await import('./transport');
    api.on('/api/v1/slow', hold());
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const outcome = transport.apiRequest('slow').then(
      () => 'answered',
      (error: ApiError) => error.kind,
    );
    await until(() => api.requests.length === 1);
    await vi.advanceTimersByTimeAsync(11_990);
    const early = await Promise.race([outcome, new Promise((resolve) => setImmediate(() => resolve('pending')))]);
    expect(early).toBe('pending');
    await vi.advanceTimersByTimeAsync(20);
    expect(await outcome).toBe('timeout');
  });
});
