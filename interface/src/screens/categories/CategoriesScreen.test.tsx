import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startPrivateApiServer } from '../../client/testing/apiServer';
import { envelope, json, type TestServer } from '../../client/testing/testServer';

let api: TestServer;
let renderScreen: typeof import('../testing/renderScreen').renderScreen;
let CategoriesScreen: typeof import('./CategoriesScreen').CategoriesScreen;

// jsdom lays nothing out: the sections area reports the width a window would give it.
class SectionsAreaObserver {
  constructor(private readonly report: ResizeObserverCallback) {}
  observe() {
    this.report([{ contentRect: { width: 606 } } as ResizeObserverEntry], this as unknown as ResizeObserver);
  }
  disconnect() {}
  unobserve() {}
}

beforeAll(async () => {
  globalThis.ResizeObserver = SectionsAreaObserver as unknown as typeof ResizeObserver;
  api = await startPrivateApiServer();
  ({ renderScreen } = await import('../testing/renderScreen'));
  ({ CategoriesScreen } = await import('./CategoriesScreen'));
}, 60_000);
afterAll(() => api.close());
afterEach(() => {
  cleanup();
  api.reset();
});

const genre = (key: string, title: string, itemsCount: number) => ({
  key,
  title,
  default_title: key,
  kind: 'genre',
  url: `/browse?genres[]=${key}`,
  image_url: null,
  items_count: itemsCount,
});

describe('categories tab', () => {
  it('keeps the featured section with no cards when the service returns only genres', async () => {
    api.on('/api/v1/categories', json(200, envelope([genre('drama', 'درام', 12), genre('crime', 'جنایی', 3)])));
    renderScreen(CategoriesScreen);
    const featured = (await screen.findByRole('heading', { name: 'دسته‌بندی‌های ویژه' })).closest('section');
    const genres = screen.getByRole('heading', { name: 'ژانرها' }).closest('section');
    expect(featured && within(featured).queryAllByRole('button')).toHaveLength(0);
    const cards = genres ? within(genres).getAllByRole('button') : [];
    expect(cards.map((card) => card.getAttribute('aria-label'))).toEqual(['درام، 12 فیلم', 'جنایی، 3 فیلم']);
    expect(cards.map((card) => card.style.width)).toEqual(['194px', '194px']);
    expect(within(cards[0] as HTMLElement).getByText('۱۲ فیلم')).toBeTruthy();
  });

  it('shows the reader’s message for a malformed answer and reads again on retry', async () => {
    api.on('/api/v1/categories', json(200, envelope({ not: 'a list' })));
    renderScreen(CategoriesScreen);
    expect(await screen.findByText('پاسخ دسته‌بندی‌ها معتبر نیست.', {}, { timeout: 10_000 })).toBeTruthy();
    api.on('/api/v1/categories', json(200, envelope([genre('drama', 'درام', 12)])));
    fireEvent.click(screen.getByRole('button', { name: 'تلاش دوباره' }));
    expect(await screen.findByRole('button', { name: 'درام، 12 فیلم' })).toBeTruthy();
  });
});
