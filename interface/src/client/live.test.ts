// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { liveChannelsQuery, mapLiveCategory, mapLiveChannel, persianCategoryName } from './live';
import { startPrivateApiServer } from './testing/apiServer';
import { envelope, json, type TestServer } from './testing/testServer';

const CHANNEL = {
  id: '1',
  slug: 'news-one',
  name: 'News One',
  logo_url: 7,
  country_code: 'IR',
  is_featured: 'yes',
  categories: [{ id: '3', slug: 'news', name: 'News' }],
  streams: [
    { id: 's1', quality: '720p', label: null, is_primary: false },
    { id: 's2', is_primary: true },
  ],
};

describe('live records', () => {
  it('maps a channel, its categories and streams', () => {
    expect(mapLiveChannel(CHANNEL)).toEqual({
      id: '1',
      slug: 'news-one',
      name: 'News One',
      logoUrl: null,
      countryCode: 'IR',
      isFeatured: false,
      categories: [{ id: '3', slug: 'news', name: 'اخبار' }],
      streams: [
        { id: 's1', quality: '720p', label: null, isPrimary: false },
        { id: 's2', quality: null, label: null, isPrimary: true },
      ],
    });
  });

  it.each([
    ['a record that is not an object', null, 'پاسخ تلویزیون معتبر نیست.'],
    ['a list for a record', [CHANNEL], 'پاسخ تلویزیون معتبر نیست.'],
    ['missing streams, before any field', { categories: [] }, 'دسته‌بندی یا پخش‌های شبکه معتبر نیست.'],
    ['categories that are not a list', { ...CHANNEL, categories: {} }, 'دسته‌بندی یا پخش‌های شبکه معتبر نیست.'],
    ['an id that is a number', { ...CHANNEL, id: 1 }, 'فیلد id شبکه معتبر نیست.'],
    ['slug checked before name', { ...CHANNEL, slug: null, name: null }, 'فیلد slug شبکه معتبر نیست.'],
    ['a missing name', { ...CHANNEL, name: undefined }, 'فیلد name شبکه معتبر نیست.'],
    [
      'a category without a name, before its id',
      { ...CHANNEL, categories: [{ slug: 'x' }], streams: [{}] },
      'فیلد name شبکه معتبر نیست.',
    ],
    ['a stream without an id', { ...CHANNEL, streams: [{ quality: 'hd' }] }, 'فیلد stream.id شبکه معتبر نیست.'],
    ['a stream that is not an object', { ...CHANNEL, streams: ['s1'] }, 'پاسخ تلویزیون معتبر نیست.'],
  ])('refuses %s', (_, raw, message) => {
    expect(() => mapLiveChannel(raw)).toThrow(message);
  });

  it.each([
    ['Kids_TV', 'Children', 'کودک'],
    ['NEWS', 'whatever', 'اخبار'],
    ['home  shopping', 'Shop', 'خرید'],
    ['x', 'Sport', 'ورزشی'],
    ['local', 'Tehran', 'Tehran'],
    ['constructor', 'toString', 'toString'],
  ])('names the category %s / %s as %s', (slug, name, expected) => {
    expect(persianCategoryName(slug, name)).toBe(expected);
    expect(mapLiveCategory({ id: '1', slug, name }).slug).toBe(slug);
  });

  it.each([
    [{}, 'page=1&per_page=48'],
    [{ page: 2, search: 'خبر' }, 'page=2&per_page=48&q=%D8%AE%D8%A8%D8%B1'],
    [{ category: 'news', search: 'a b', page: 3 }, 'page=3&per_page=48&category=news&q=a+b'],
    [{ category: '', search: '' }, 'page=1&per_page=48'],
  ])('orders the query of %j', (params, expected) => {
    expect(liveChannelsQuery(params)).toBe(expected);
  });
});

describe('live endpoints over HTTP', () => {
  let api: TestServer;
  let live: typeof import('./live');
  beforeAll(async () => {
    api = await startPrivateApiServer();
    live = await import('./live');
  });
  afterAll(() => api.close());
  afterEach(() => api.reset());

  it.each([
    [
      { current_page: 1, last_page: 2, total: 60 },
      { currentPage: 1, lastPage: 2, total: 60, hasMore: true },
    ],
    [{ current_page: 1 }, { currentPage: 1, lastPage: 1, total: 0, hasMore: false }],
    [null, { currentPage: 2, lastPage: 2, total: 0, hasMore: false }],
  ])('pages from meta %j', async (meta, pagination) => {
    api.on('/api/v1/live-channels', json(200, envelope([CHANNEL], { meta })));
    const page = await live.getLiveChannels({ page: 2 });
    expect(page.pagination).toEqual({ ...pagination, perPage: 48 });
    expect(page.items.map((channel) => channel.slug)).toEqual(['news-one']);
    expect(api.requests[0]?.headers.authorization).toBeUndefined();
  });

  it('fails the whole page for one bad channel', async () => {
    api.on('/api/v1/live-channels', json(200, envelope([CHANNEL, { ...CHANNEL, streams: undefined }])));
    await expect(live.getLiveChannels({})).rejects.toThrow('دسته‌بندی یا پخش‌های شبکه معتبر نیست.');
  });

  it('reads a page of more channels than asked up to the 48 asked for, checking only those', async () => {
    const channels = Array.from({ length: 48 }, (_, index) => ({ ...CHANNEL, id: String(index) }));
    api.on('/api/v1/live-channels', json(200, envelope([...channels, ...Array.from({ length: 10_000 }, () => null)])));
    const page = await live.getLiveChannels({});
    expect(page.items.map((channel) => channel.id)).toEqual(channels.map((channel) => channel.id));
  });

  it('addresses a stream through the proxy under the API base', () => {
    expect(live.liveStreamAddress({ id: 'a/b', quality: null, label: null, isPrimary: false })).toBe(
      `${api.origin}/api/v1/live-streams/a%2Fb/proxy`,
    );
  });
});
