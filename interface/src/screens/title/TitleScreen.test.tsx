import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ServerResponse } from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, json, startTestServer, type TestServer } from '../../client/testing/testServer';

// The real screen, cache and transport against a scripted loopback server of this file's own; the
// modules are imported after the base address points at it.
let api: TestServer;
let modules: {
  TitleScreen: typeof import('./TitleScreen').TitleScreen;
  useAuthStore: typeof import('../../shell/authStore').useAuthStore;
  tokenStore: typeof import('../../client/tokenStore').tokenStore;
  navigator: typeof import('../../shell/navigator');
  createQueryClient: typeof import('../../shell/queryClient').createQueryClient;
};
let queryClient: QueryClient;

// Two shared cores and a whole suite beside this file: give the real requests time.
configure({ asyncUtilTimeout: 10_000 });

const SLUG = 'the-film';
const FAVORITE_PATH = `/api/v1/favorites/${SLUG}`;

beforeAll(async () => {
  api = await startTestServer();
  (globalThis as Record<string, unknown>).__CINAVO_API_BASE_URL__ = `${api.origin}/api/v1`;
  vi.resetModules();
  modules = {
    TitleScreen: (await import('./TitleScreen')).TitleScreen,
    useAuthStore: (await import('../../shell/authStore')).useAuthStore,
    tokenStore: (await import('../../client/tokenStore')).tokenStore,
    navigator: await import('../../shell/navigator'),
    createQueryClient: (await import('../../shell/queryClient')).createQueryClient,
  };
  // The first import compiles the screen with its download button; slow on a busy machine.
}, 60_000);
afterAll(() => api.close());
beforeEach(() => {
  window.history.replaceState(null, '', `/title/${SLUG}`);
  api.on(`/api/v1/movies/${SLUG}`, json(200, envelope({ slug: SLUG, type: 'movie', title: 'The Film' })));
});
afterEach(async () => {
  cleanup();
  queryClient.clear();
  api.reset();
  modules.useAuthStore.getState().setUser(null);
  await modules.tokenStore.clear();
});

function renderTitle() {
  const { NavigatorProvider, RouteParamsProvider } = modules.navigator;
  const { TitleScreen } = modules;
  queryClient = modules.createQueryClient();
  render(
    <QueryClientProvider client={queryClient}>
      <NavigatorProvider>
        <RouteParamsProvider params={{ slug: SLUG }}>
          <TitleScreen />
        </RouteParamsProvider>
      </NavigatorProvider>
    </QueryClientProvider>,
  );
}

async function signIn() {
  await modules.tokenStore.set('token-1');
  modules.useAuthStore.getState().setUser({
    id: 1,
    name: 'سارا',
    email: 'sara@cinavo.test',
    role: 'user',
    emailVerifiedAt: null,
    createdAt: null,
  });
}

const heart = () => screen.findByRole('button', { name: 'علاقه‌مندی' });
const writes = () => api.requests.filter((request) => request.path === FAVORITE_PATH && request.method !== 'GET');

describe('favourite toggle', () => {
  it('sends a signed-out user to the sign-in screen and reads nothing', async () => {
    renderTitle();
    fireEvent.click(await heart());
    await waitFor(() => expect(window.location.pathname).toBe('/login'));
    expect(api.requests.some((request) => request.path.startsWith('/api/v1/favorites'))).toBe(false);
  });

  it('sends the same wanted state for two presses before the service answers, then follows its answer', async () => {
    await signIn();
    const held: ServerResponse[] = [];
    api.on(FAVORITE_PATH, (request, response) => {
      if (request.method === 'GET') json(200, envelope({ is_favorite: false }))(request, response);
      else held.push(response);
    });
    renderTitle();
    queryClient.setQueryData(['favorites'], []);
    await waitFor(() => expect(api.requests.some((request) => request.path === FAVORITE_PATH)).toBe(true));
    const button = await heart();
    await waitFor(() => expect(button.getAttribute('aria-pressed')).toBe('false'));

    fireEvent.click(button);
    fireEvent.click(button);
    await waitFor(() => expect(held).toHaveLength(2));
    expect(writes().map((request) => request.method)).toEqual(['POST', 'POST']);
    // Nothing changes before the service answers.
    expect(button.getAttribute('aria-pressed')).toBe('false');

    await act(async () => {
      for (const response of held) {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(envelope({ is_favorite: true })));
      }
    });
    await waitFor(() => expect(button.getAttribute('aria-pressed')).toBe('true'));
    expect(queryClient.getQueryState(['favorites'])?.isInvalidated).toBe(true);

    fireEvent.click(button);
    await waitFor(() => expect(held).toHaveLength(3));
    expect(writes().at(-1)?.method).toBe('DELETE');
  });

  it('keeps the heart as it was when the write fails, and sends it only once', async () => {
    await signIn();
    api.on(FAVORITE_PATH, (request, response) => {
      if (request.method === 'GET') json(200, envelope({ is_favorite: true }))(request, response);
      else json(500, { success: false, data: null, meta: null, errors: null, message: 'خطا' })(request, response);
    });
    renderTitle();
    const button = await heart();
    await waitFor(() => expect(button.getAttribute('aria-pressed')).toBe('true'));
    fireEvent.click(button);
    await waitFor(() => expect(writes()).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(writes().map((request) => request.method)).toEqual(['DELETE']);
    expect(button.getAttribute('aria-pressed')).toBe('true');
    expect(screen.queryByText('خطا')).toBeNull();
  });

  it('a press before the entry has loaded adds', async () => {
    await signIn();
    api.on(FAVORITE_PATH, (request, response) => {
      // The read never answers; the write does.
      if (request.method !== 'GET') json(200, envelope({ is_favorite: true }))(request, response);
    });
    renderTitle();
    const button = await heart();
    fireEvent.click(button);
    await waitFor(() => expect(button.getAttribute('aria-pressed')).toBe('true'));
    expect(writes().map((request) => request.method)).toEqual(['POST']);
  });
});
