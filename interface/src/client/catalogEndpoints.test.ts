// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { envelope, json, startTestServer, type TestServer } from './testing/testServer';

// A scripted server of this file's own: the build settings reach the code as globals here, so the
// base address points at a private port and the modules are imported after it is set.
let api: TestServer;
let catalog: typeof import('./catalog');
let categories: typeof import('./categories');
let collections: typeof import('./collections');
let favorites: typeof import('./favorites');
let tokens: typeof import('./tokenStore');

beforeAll(async () => {
  api = await startTestServer();
  (globalThis as Record<string, unknown>).__CINAVO_API_BASE_URL__ = `${api.origin}/api/v1`;
  vi.resetModules();
  catalog = await import('./catalog');
  categories = await import('./categories');
  collections = await import('./collections');
  favorites = await import('./favorites');
  tokens = await import('./tokenStore');
});
afterAll(() => api.close());
afterEach(async () => {
  api.reset();
  await tokens.tokenStore.clear();
});

function sent() {
  return api.requests.map((request) => `${request.method} ${request.path}`);
}

describe('catalogue endpoints over HTTP', () => {
  it('getCatalog sends the encoded query and maps the page', async () => {
    let query = '';
    api.on('/api/v1/movies', (request, response) => {
      query = new URL(request.url ?? '', api.origin).search;
      json(
        200,
        envelope([{ slug: 'a', type: 'series' }], { meta: { pagination: { current_page: 1, has_more: true } } }),
      )(request, response);
    });
    const page = await catalog.getCatalog({ genres: ['drama', 'crime'], hasDub: true, perPage: 30 });
    expect(query).toBe('?genres%5B%5D=drama&genres%5B%5D=crime&has_dub=true&per_page=30');
    expect(page.items.map((item) => item.slug)).toEqual(['a']);
    expect(page.pagination.hasMore).toBe(true);
    expect(api.requests[0]?.headers.authorization).toBeUndefined();
  });

  it.each([
    ['the size it asked for', { perPage: 12 }, 12],
    ['the whole page when it named no size', {}, 40],
  ])('getCatalog reads a page larger than asked up to %s', async (_case, params, kept) => {
    const titles = Array.from({ length: 40 }, (_, index) => ({ slug: `t${String(index)}` }));
    api.on('/api/v1/movies', json(200, envelope(titles, { meta: { pagination: {} } })));
    const page = await catalog.getCatalog(params);
    expect(page.items.map((item) => item.slug)).toEqual(titles.slice(0, kept).map((title) => title.slug));
  });

  it('getCatalog fails a page whose meta is null', async () => {
    api.on('/api/v1/movies', json(200, envelope([])));
    await expect(catalog.getCatalog({})).rejects.toThrow('پاسخ نامعتبر از سرور دریافت شد.');
  });

  it('getTitle sends the slug as one encoded segment', async () => {
    api.on('/api/v1/movies/a%2Fb%3Fc', json(200, envelope({ slug: 'a/b?c', type: 'series' })));
    const title = await catalog.getTitle('a/b?c');
    expect(title).toMatchObject({ slug: 'a/b?c', type: 'series' });
    expect(sent()).toEqual(['GET /api/v1/movies/a%2Fb%3Fc']);
  });

  it.each(['..', '.', ''])('getTitle refuses the slug %j before sending', async (slug) => {
    await expect(catalog.getTitle(slug)).rejects.toThrow('آدرس درخواست معتبر نیست.');
    expect(api.requests).toEqual([]);
  });

  it('getSlides and getPopularGenres read their payloads', async () => {
    api.on('/api/v1/homepage-slides', json(200, envelope([{ banner_url: null, movie: { slug: 'x' } }])));
    api.on('/api/v1/popular-genres', json(200, envelope({ any: ['shape'] })));
    expect(await catalog.getSlides()).toMatchObject([{ bannerUrl: null, title: { slug: 'x' } }]);
    expect(await catalog.getPopularGenres()).toEqual({ any: ['shape'] });
  });

  it('getCategories carries the strict message as its failure', async () => {
    api.on('/api/v1/categories', json(200, envelope({})));
    await expect(categories.getCategories()).rejects.toThrow('پاسخ دسته‌بندی‌ها معتبر نیست.');
  });

  it('collections are read with the token and take values as received', async () => {
    await tokens.tokenStore.set('secret-token');
    api.on(
      '/api/v1/collections',
      json(200, envelope([{ id: 1, name: 'لیست', kind: 'watchlist', items_count: '2', items: null }])),
    );
    api.on(
      '/api/v1/collections/a%20b',
      json(200, envelope({ id: 'a b', name: 'x', items: [{ id: 3, title: 'عنوان', poster_url: null }, null] })),
    );
    expect(await collections.getCollections()).toEqual([
      { id: 1, name: 'لیست', kind: 'watchlist', itemsCount: '2', items: [] },
    ]);
    const one = await collections.getCollection('a b');
    expect(one.items).toEqual([
      { id: 3, title: 'عنوان', type: undefined, slug: undefined, posterUrl: null, note: undefined },
      { id: undefined, title: undefined, type: undefined, slug: undefined, posterUrl: undefined, note: undefined },
    ]);
    expect(api.requests.map((request) => request.headers.authorization)).toEqual([
      'Bearer secret-token',
      'Bearer secret-token',
    ]);
  });

  it.each([
    ['collections', () => collections.getCollections(), '/api/v1/collections', { id: 1 }],
    ['a collection', () => collections.getCollection('1'), '/api/v1/collections/1', null],
    ['favourites', () => favorites.getFavorites(), '/api/v1/favorites', {}],
    ['a favourite state', () => favorites.getFavorite('a'), '/api/v1/favorites/a', null],
  ])('%s with a payload of the wrong kind fail the call', async (_case, call, path, data) => {
    api.on(path, json(200, envelope(data)));
    await expect(call()).rejects.toThrow('پاسخ نامعتبر از سرور دریافت شد.');
  });

  it('favourite calls put a slash slug in two segments and send the wanted state as the method', async () => {
    await tokens.tokenStore.set('secret-token');
    api.on('/api/v1/favorites/a/b', (request, response) =>
      json(200, envelope({ is_favorite: request.method === 'POST' }))(request, response),
    );
    api.on('/api/v1/favorites', json(200, envelope([{ slug: 'a/b' }])));
    expect(await favorites.getFavorite('a/b')).toBe(false);
    expect(await favorites.setFavorite('a/b', true)).toBe(true);
    expect(await favorites.setFavorite('a/b', false)).toBe(false);
    expect((await favorites.getFavorites()).map((title) => title.slug)).toEqual(['a/b']);
    expect(sent()).toEqual([
      'GET /api/v1/favorites/a/b',
      'POST /api/v1/favorites/a/b',
      'DELETE /api/v1/favorites/a/b',
      'GET /api/v1/favorites',
    ]);
    expect(api.requests.every((request) => request.headers.authorization === 'Bearer secret-token')).toBe(true);
    expect(api.requests.every((request) => request.body === '' && !request.headers['content-type'])).toBe(true);
  });

  it.each(['../auth/logout', 'a/../../auth/logout', 'a//b', 'a/.'])(
    'favourite calls refuse %j instead of leaving their path',
    async (slug) => {
      await expect(favorites.setFavorite(slug, true)).rejects.toThrow('آدرس درخواست معتبر نیست.');
      expect(api.requests).toEqual([]);
    },
  );

  it('favourite calls keep a query or fragment inside the slug segment', async () => {
    api.on('/api/v1/favorites/a%3Fx%3D1%23f', json(200, envelope({ is_favorite: true })));
    expect(await favorites.getFavorite('a?x=1#f')).toBe(true);
  });
});
