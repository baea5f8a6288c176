import { describe, expect, it } from 'vitest';
import { buildPath, matchLocation, showsUpdateStrip } from './routes';

describe('route table', () => {
  it.each([
    ['/', '', { route: 'index', params: {} }],
    ['/catalog', '', { route: 'catalog', params: {} }],
    ['/television', '', { route: 'television', params: {} }],
    ['/search', '', { route: 'search', params: {} }],
    ['/downloads', '', { route: 'downloads', params: {} }],
    ['/profile/', '', { route: 'profile', params: {} }],
    ['/category/drama', '', { route: 'category', params: { key: 'drama' } }],
    ['/title/the-slug', '', { route: 'title', params: { slug: 'the-slug' } }],
    ['/title/%D9%81%DB%8C%D9%84%D9%85', '', { route: 'title', params: { slug: 'فیلم' } }],
    ['/collection/12', '', { route: 'collection', params: { id: '12' } }],
    ['/subscription', '', { route: 'subscription', params: {} }],
    ['/subscription/result', '?payment=42', { route: 'subscription-result', params: { payment: '42' } }],
    ['/watch/x', '?season=2&episode=3&other=1', { route: 'watch', params: { slug: 'x', season: '2', episode: '3' } }],
    ['/downloads/d-1', '', { route: 'offline-player', params: { id: 'd-1' } }],
    ['/login', '', { route: 'login', params: {} }],
    ['/tv/channel-one', '', { route: 'tv', params: { slug: 'channel-one' } }],
  ])('reads %s%s', (path, search, location) => {
    expect(matchLocation(path, search)).toEqual(location);
  });

  it.each(['/nowhere', '/title', '/title/a/b', '/category/', '/title/%E0%A4%A'])('knows no route at %s', (path) => {
    expect(matchLocation(path)).toBeNull();
  });

  it('writes paths that read back as the same route', () => {
    const cases = [
      { route: 'index', params: {} },
      { route: 'title', params: { slug: 'a b/c' } },
      { route: 'watch', params: { slug: 's', season: '1', episode: '4' } },
      { route: 'subscription-result', params: { payment: '7' } },
    ] as const;
    for (const { route, params } of cases) {
      const path = buildPath(route, params);
      const url = new URL(path, 'http://x');
      expect(matchLocation(url.pathname, url.search)).toEqual({ route, params });
    }
    expect(buildPath('index')).toBe('/');
    expect(() => buildPath('title', {})).toThrow();
  });

  it.each([
    ['/', true],
    ['/downloads', true],
    ['/title/x', true],
    ['/watch/x', false],
    ['/downloads/5', false],
    ['/tv/one', false],
    ['/television', true],
  ])('shows the update strip on %s: %s', (path, shown) => {
    expect(showsUpdateStrip(path)).toBe(shown);
  });
});
