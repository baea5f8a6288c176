import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, cleanup, configure, fireEvent, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { envelope, json, startTestServer, type TestServer } from '../../client/testing/testServer';

// The real screen, cache defaults and transport against a scripted loopback server of this file's
// own; the modules are imported after the base address points at it.
let api: TestServer;
let modules: {
  HomeScreen: typeof import('./HomeScreen').HomeScreen;
  NavigatorProvider: typeof import('../../shell/navigator').NavigatorProvider;
  createQueryClient: typeof import('../../shell/queryClient').createQueryClient;
};
let queryClient: QueryClient;

// Two shared cores and a whole suite beside this file: give the real requests time.
configure({ asyncUtilTimeout: 10_000 });

beforeAll(async () => {
  api = await startTestServer();
  (globalThis as Record<string, unknown>).__CINAVO_API_BASE_URL__ = `${api.origin}/api/v1`;
  vi.resetModules();
  modules = {
    HomeScreen: (await import('./HomeScreen')).HomeScreen,
    NavigatorProvider: (await import('../../shell/navigator')).NavigatorProvider,
    createQueryClient: (await import('../../shell/queryClient')).createQueryClient,
  };
});
afterAll(() => api.close());
afterEach(() => {
  cleanup();
  queryClient.clear();
  api.reset();
});

const CATALOG = envelope(
  [
    { slug: 'f', type: 'movie', title: 'Film' },
    { slug: 's', type: 'series', title: 'Series' },
  ],
  { meta: { pagination: { current_page: 1 } } },
);
const SLIDES = envelope([{ banner_url: null, movie: { slug: 'f', title: 'Film', persian_title: 'فیلم ویژه' } }]);
const FAILURE = { success: false, data: null, meta: null, errors: null, message: 'سرویس در دسترس نیست.' };

function renderHome() {
  const { HomeScreen, NavigatorProvider } = modules;
  queryClient = modules.createQueryClient();
  render(
    <QueryClientProvider client={queryClient}>
      <NavigatorProvider>
        <HomeScreen />
      </NavigatorProvider>
    </QueryClientProvider>,
  );
}

describe('home screen states', () => {
  it('a background read that fails replaces the page with the error until a retry succeeds', async () => {
    api.on('/api/v1/movies', json(200, CATALOG));
    api.on('/api/v1/homepage-slides', json(200, SLIDES));
    renderHome();
    expect(await screen.findByRole('heading', { name: 'آخرین فیلم‌ها' })).toBeTruthy();

    api.on('/api/v1/movies', json(503, FAILURE));
    await act(() => queryClient.refetchQueries({ queryKey: ['home-catalog'] }));
    expect(await screen.findByText('سرویس در دسترس نیست.', {}, { timeout: 10_000 })).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'آخرین فیلم‌ها' })).toBeNull();
    // Three attempts in all, as the cache defaults say.
    expect(api.requests.filter((request) => request.path === '/api/v1/movies')).toHaveLength(4);

    api.on('/api/v1/movies', json(200, CATALOG));
    fireEvent.click(screen.getByRole('button', { name: 'تلاش دوباره' }));
    expect(await screen.findByRole('heading', { name: 'آخرین سریال‌ها' })).toBeTruthy();
  });

  it('slides that fail after a good read keep the block they had', async () => {
    api.on('/api/v1/movies', json(200, CATALOG));
    api.on('/api/v1/homepage-slides', json(200, SLIDES));
    renderHome();
    expect(await screen.findByRole('link', { name: 'مشاهده فیلم ویژه' })).toBeTruthy();

    api.on('/api/v1/homepage-slides', json(500, FAILURE));
    await act(() => queryClient.refetchQueries({ queryKey: ['slides'] }));
    await vi.waitFor(() => expect(queryClient.getQueryState(['slides'])?.status).toBe('error'), { timeout: 10_000 });
    expect(screen.getByRole('link', { name: 'مشاهده فیلم ویژه' })).toBeTruthy();
    expect(screen.queryByText('سرویس در دسترس نیست.')).toBeNull();
  });
});
