// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startPrivateApiServer } from './testing/apiServer';
import { envelope, json, type Handler, type TestServer } from './testing/testServer';

let api: TestServer;
let playback: typeof import('./playback');
let tokens: typeof import('./tokenStore');

beforeAll(async () => {
  api = await startPrivateApiServer();
  playback = await import('./playback');
  tokens = await import('./tokenStore');
});
afterAll(() => api.close());
afterEach(async () => {
  api.reset();
  await tokens.tokenStore.clear();
});

const seenUrls: string[] = [];
function vtt(body: string): Handler {
  return (request, response) => {
    seenUrls.push(request.url ?? '');
    response.writeHead(200, { 'Content-Type': 'text/vtt; charset=utf-8' });
    response.end(body);
  };
}

describe('playback endpoints over HTTP', () => {
  it('asks for an archive address with the token and the file id as one segment', async () => {
    await tokens.tokenStore.set('tok');
    api.on(
      '/api/v1/playback/external-files/a%2Fb',
      json(200, envelope({ url: '/media/archive/x.mp4?signature=s', expires_at: '2026-12-15T15:00:00Z' })),
    );
    await expect(playback.getExternalPlaybackUrl('a/b')).resolves.toEqual({
      url: '/media/archive/x.mp4?signature=s',
      expiresAt: '2026-12-15T15:00:00Z',
    });
    expect(api.requests[0]?.headers.authorization).toBe('Bearer tok');
  });

  it.each([
    ['an offset of zero is still sent', '/api/v1/playback/subtitles/1', 0, '/api/v1/playback/subtitles/1?offset=0'],
    [
      'an offset already present is replaced, other parameters kept',
      '/api/v1/playback/subtitles/1?offset=9&lang=fa',
      -500,
      '/api/v1/playback/subtitles/1?offset=-500&lang=fa',
    ],
    [
      'an address on another host under the API path goes to the API origin',
      'https://cdn.example/api/v1/playback/subtitles/1',
      1500,
      '/api/v1/playback/subtitles/1?offset=1500',
    ],
  ])('%s', async (_, url, offset, expected) => {
    seenUrls.length = 0;
    await tokens.tokenStore.set('tok');
    api.on('/api/v1/playback/subtitles/1', vtt('WEBVTT'));
    await expect(playback.getPlaybackSubtitle(url, offset)).resolves.toBe('WEBVTT');
    expect(seenUrls).toEqual([expected]);
    expect(api.requests[0]?.headers.authorization).toBe('Bearer tok');
  });

  it('refuses a subtitle on a foreign origin before sending anything', async () => {
    await expect(playback.getPlaybackSubtitle('https://cdn.example/subs/1.vtt', 0)).rejects.toMatchObject({
      message: 'آدرس زیرنویس معتبر نیست.',
      kind: 'validation',
    });
    expect(api.requests).toEqual([]);
  });
});
