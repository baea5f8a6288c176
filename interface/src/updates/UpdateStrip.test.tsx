import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ServerResponse } from 'node:http';
import type { ComponentType, ReactNode } from 'react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../client/hostBridge';
import { createLoopbackBridge } from '../client/testing/loopbackBridge';
import { json, startTestServer, type Handler, type TestServer } from '../client/testing/testServer';
import type { NavigationActions } from '../shell/navigator';
import { UPDATE_STRIP_TEXTS as TEXTS } from './texts';

const LISTING_PATH = '/repos/dovrel-maker/cinavo-releases/releases';

// The strip's body is a lazily loaded chunk, transformed on first import in every fresh registry;
// on two busy cores that alone can pass the default second.
configure({ asyncUtilTimeout: 5000 });

interface Modules {
  AppUpdateNotice: ComponentType;
  NavigatorProvider: ComponentType<{ children: ReactNode }>;
  useNavigationActions: () => NavigationActions;
  createQueryClient: () => QueryClient;
}

let github: TestServer;
let modules: Modules;
let opened: unknown[];
let prefix: string;

beforeAll(async () => {
  github = await startTestServer();
  const globals = globalThis as Record<string, unknown>;
  globals.__CINAVO_GITHUB_API_ORIGIN__ = github.origin;
  globals.__CINAVO_GITHUB_WEB_ORIGIN__ = github.origin;
  prefix = `${github.origin}/dovrel-maker/cinavo-releases/releases/download/v`;
});
afterAll(() => github.close());

// Fresh modules per test: the transport settles on the bridge at first use and the listing memory
// lives as long as its module.
beforeEach(async () => {
  window.history.replaceState(null, '', '/');
  opened = [];
  vi.resetModules();
  const [notice, navigator, queryClient] = await Promise.all([
    import('./AppUpdateNotice'),
    import('../shell/navigator'),
    import('../shell/queryClient'),
  ]);
  modules = {
    AppUpdateNotice: notice.AppUpdateNotice,
    NavigatorProvider: navigator.NavigatorProvider,
    useNavigationActions: navigator.useNavigationActions,
    createQueryClient: queryClient.createQueryClient,
  };
});
afterEach(() => {
  cleanup();
  github.reset();
  delete window.__CINAVO_HOST__;
  vi.useRealTimers();
});

interface HostOptions {
  platform?: unknown;
  version?: string;
  open?: () => Promise<unknown>;
}

// The host's own commands answered here; the egress goes over real HTTP to this file's server.
function installHost({ platform = 'linux', version = '1.0.2', open = async () => null }: HostOptions = {}) {
  const egress = createLoopbackBridge();
  const host: HostBridge = {
    invoke(name, args) {
      if (name === 'desktop_platform') return Promise.resolve(platform);
      if (name === 'app.version') return Promise.resolve(version);
      if (name === 'open_app_download') {
        opened.push(args);
        return open();
      }
      return egress.invoke(name, args);
    },
  };
  window.__CINAVO_HOST__ = host;
}

function release(version: string, extra: Record<string, unknown> = {}) {
  const name = `Cinavo_${version}_amd64.deb`;
  return {
    tag_name: `v${version}`,
    draft: false,
    prerelease: false,
    body: `یادداشت ${version}`,
    assets: [{ name, state: 'uploaded', size: 10, browser_download_url: `${prefix}${version}/${name}` }],
    ...extra,
  };
}

function Moves() {
  const navigation = modules.useNavigationActions();
  return (
    <>
      <button onClick={() => navigation.push('watch', { slug: 'x' })}>to the player</button>
      <button onClick={() => navigation.push('downloads')}>to the downloads tab</button>
      <button onClick={() => navigation.back()}>back</button>
    </>
  );
}

function renderStrip() {
  const queryClient = modules.createQueryClient();
  const { AppUpdateNotice, NavigatorProvider } = modules;
  const view = render(
    <QueryClientProvider client={queryClient}>
      <NavigatorProvider>
        <div data-testid="strip">
          <AppUpdateNotice />
        </div>
        <Moves />
      </NavigatorProvider>
    </QueryClientProvider>,
  );
  return { ...view, queryClient };
}

const CAPTION = 'سیناوو 1.0.2';
const NOTICE_103 = TEXTS.noticeTitle('1.0.3');

function checkButton() {
  return screen.getByRole('button', { name: TEXTS.check });
}

describe('AppUpdateNotice', () => {
  it('shows the running version and a newer release, hands its address over, and hides it until a check', async () => {
    let opening: (() => void) | undefined;
    installHost({ open: () => new Promise((resolve) => (opening = () => resolve(null))) });
    github.on(LISTING_PATH, json(200, [release('1.0.2'), release('1.0.3')]));
    renderStrip();

    expect(await screen.findByText(NOTICE_103)).toBeTruthy();
    expect(screen.getByText(CAPTION)).toBeTruthy();
    expect(screen.getByText('یادداشت 1.0.3')).toBeTruthy();
    expect(screen.getByText(TEXTS.installHint)).toBeTruthy();
    expect(screen.getByText(NOTICE_103).closest('[aria-live="polite"]')).not.toBeNull();

    fireEvent.click(screen.getByRole('button', { name: TEXTS.download }));
    const busy = await screen.findByRole('button', { name: TEXTS.opening });
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    expect(opened).toEqual([{ url: `${prefix}1.0.3/Cinavo_1.0.3_amd64.deb` }]);
    opening?.();
    await screen.findByRole('button', { name: TEXTS.download });

    fireEvent.click(screen.getByRole('button', { name: TEXTS.later }));
    expect(screen.queryByText(NOTICE_103)).toBeNull();
    expect(screen.queryByText(TEXTS.upToDate)).toBeNull();

    // The check waits on an answer that this test gives.
    const held: ServerResponse[] = [];
    github.on(LISTING_PATH, (_request, response) => held.push(response));
    fireEvent.click(checkButton());
    const checking = await screen.findByRole('button', { name: TEXTS.checking });
    expect((checking as HTMLButtonElement).disabled).toBe(true);
    await waitFor(() => expect(held).toHaveLength(1));
    held[0]?.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify([release('1.0.3')]));
    expect(await screen.findByText(NOTICE_103)).toBeTruthy();
  });

  it('draws nothing on the player paths while its check and state live on', async () => {
    installHost();
    github.on(LISTING_PATH, json(200, [release('1.0.3')]));
    window.history.replaceState(null, '', '/watch/x');
    renderStrip();
    await waitFor(() => expect(github.requests).toHaveLength(1));
    expect(screen.getByTestId('strip').innerHTML).toBe('');

    fireEvent.click(screen.getByRole('button', { name: 'back' }));
    expect(await screen.findByText(NOTICE_103)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: TEXTS.later }));

    fireEvent.click(screen.getByRole('button', { name: 'to the player' }));
    expect(screen.getByTestId('strip').innerHTML).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'back' }));
    expect(screen.getByText(CAPTION)).toBeTruthy();
    expect(screen.queryByText(NOTICE_103)).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'to the downloads tab' }));
    expect(screen.getByText(CAPTION)).toBeTruthy();
  });

  // Listings are built inside the test, once the server's address is known.
  // A refusal is not asked again; an invalid listing is, once, after a second.
  it.each<[string, () => Handler, string, number]>([
    ['the running version is the newest', () => json(200, [release('1.0.2'), release('1.0.1')]), TEXTS.upToDate, 2],
    ['nothing qualifies', () => json(200, [release('1.0.3', { draft: true })]), TEXTS.noRelease, 2],
    ['GitHub refuses', () => json(403, { message: 'rate limited' }), TEXTS.checkFailed, 2],
    [
      'the listing holds 21 releases',
      () =>
        json(
          200,
          Array.from({ length: 21 }, () => release('1.0.3')),
        ),
      TEXTS.checkFailed,
      4,
    ],
  ])('after a manual check when %s, says so', async (_case, handler, line, requests) => {
    installHost();
    github.on(LISTING_PATH, handler());
    renderStrip();
    await screen.findByText(CAPTION);
    await waitFor(() => expect((checkButton() as HTMLButtonElement).disabled).toBe(false));
    expect(screen.queryByText(line)).toBeNull();
    fireEvent.click(checkButton());
    const shown = await screen.findByText(line);
    expect(shown.closest('[aria-live="polite"]')).not.toBeNull();
    expect(github.requests).toHaveLength(requests);
  });

  it('keeps the notice and says so when the host cannot open the download page', async () => {
    installHost({ open: () => Promise.reject('صفحهٔ دانلود باز نشد.') });
    github.on(LISTING_PATH, json(200, [release('1.0.3')]));
    renderStrip();
    fireEvent.click(await screen.findByRole('button', { name: TEXTS.download }));
    expect(await screen.findByText(TEXTS.openFailed)).toBeTruthy();
    expect(screen.getByText(NOTICE_103)).toBeTruthy();
    expect((screen.getByRole('button', { name: TEXTS.download }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('checks again on window focus only once five minutes have passed since the last success', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    installHost();
    github.on(LISTING_PATH, json(200, [release('1.0.3')]));
    renderStrip();
    await screen.findByText(NOTICE_103);
    fireEvent.focus(window);
    vi.setSystemTime(Date.now() + 300_000);
    fireEvent.focus(window);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(github.requests).toHaveLength(1);
    vi.setSystemTime(Date.now() + 1);
    fireEvent.focus(window);
    await waitFor(() => expect(github.requests).toHaveLength(2));
  });

  it.each<[string, () => void]>([
    ['outside the desktop host', () => undefined],
    ['on a platform the update channel does not serve', () => installHost({ platform: 'freebsd' })],
  ])('draws nothing and asks GitHub nothing %s', async (_case, setUp) => {
    setUp();
    const { queryClient } = renderStrip();
    await waitFor(() => expect(queryClient.getQueryState(['desktop-runtime'])?.status).toBe('success'));
    expect(screen.getByTestId('strip').innerHTML).toBe('');
    expect(github.requests).toHaveLength(0);
  });
});
