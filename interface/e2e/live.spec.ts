import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { clearFaults, readData } from './support/catalog';
import { devControl } from './support/session';

// The television tab and the live player against the devapi's channels and its live HLS loop.
function channelRequests(page: Page): URLSearchParams[] {
  const seen: URLSearchParams[] = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.endsWith('/api/v1/live-channels')) seen.push(url.searchParams);
  });
  return seen;
}

const cards = (page: Page) => page.getByRole('link', { name: /^پخش زنده / });

async function playedSeconds(page: Page): Promise<number> {
  return page.locator('video').evaluate((video: HTMLVideoElement) => video.currentTime);
}

async function expectPlaying(page: Page): Promise<void> {
  await expect.poll(() => playedSeconds(page), { timeout: 30_000 }).toBeGreaterThan(0);
  const start = await playedSeconds(page);
  await expect.poll(() => playedSeconds(page), { timeout: 15_000 }).toBeGreaterThan(start + 1);
}

const UNAVAILABLE = 'پخش زنده در دسترس نیست.';

async function streamOf(page: Page, slug: string, index = 0): Promise<string> {
  const channel = await readData<{ streams: { id: string }[] }>(page, `live-channels/${slug}`);
  const stream = channel.streams[index];
  if (!stream) throw new Error(`${slug} has no stream ${index}`);
  return stream.id;
}

const proxyOf = (stream: string) => `/api/v1/live-streams/${stream}/proxy`;
const segmentsOf = (stream: string) => `/api/v1/live-streams/${stream}/segments/`;

function mediaPlaylist(segments: string[]): string {
  const lines = ['#EXTM3U', '#EXT-X-VERSION:3', '#EXT-X-TARGETDURATION:2', '#EXT-X-MEDIA-SEQUENCE:0'];
  for (const uri of segments) lines.push('#EXTINF:2.000,', uri);
  return `${lines.join('\n')}\n`;
}

// The text answered as the stream's playlist.
const playlistFault = (stream: string, playlist: string) => ({
  path: proxyOf(stream),
  content_type: 'application/vnd.apple.mpegurl',
  body: [{ text: playlist }],
});

const segments404 = (stream: string) => ({ path: segmentsOf(stream), prefix: true, status: 404 });

// Ways a relayed stream goes wrong, each as the devapi's fault for one stream.
const FAILURES: [string, (stream: string) => Record<string, unknown>][] = [
  ['segments that answer 404', segments404],
  ['segments that answer 500', (stream) => ({ path: segmentsOf(stream), prefix: true, status: 500 })],
  ['a playlist that answers 404', (stream) => ({ path: proxyOf(stream), status: 404 })],
  [
    'a playlist whose only variant is itself',
    (stream) => playlistFault(stream, '#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nproxy\n'),
  ],
  [
    'a playlist whose segments are itself',
    (stream) => playlistFault(stream, mediaPlaylist(['proxy', 'proxy', 'proxy', 'proxy'])),
  ],
  [
    'segments on a host outside the service',
    (stream) => playlistFault(stream, mediaPlaylist(['1', '2', '3', '4'].map((name) => `http://192.0.2.1/${name}.ts`))),
  ],
];

test.describe('television', () => {
  test('the grid pages on scroll, and a category chip restarts the list from page 1', async ({ page }) => {
    const requests = channelRequests(page);
    await page.goto('/television');
    await expect(page.getByRole('heading', { name: 'تلویزیون', level: 1 })).toBeVisible();
    await expect(cards(page).first()).toBeVisible();
    expect(requests.map((params) => params.toString())).toEqual(['page=1&per_page=48']);
    await expect(page.getByRole('button', { name: 'دسته‌بندی همه' })).toHaveAttribute('aria-pressed', 'true');

    const grid = page.locator('[data-grid="channels"]');
    while (requests.length < 2) {
      await grid.evaluate((element) => element.scrollBy(0, element.clientHeight));
      await page.waitForTimeout(100);
    }
    expect(requests[1]?.toString()).toBe('page=2&per_page=48');
    await expect(async () => {
      await grid.evaluate((element) => element.scrollTo(0, element.scrollHeight));
      await expect(cards(page).last()).toHaveAccessibleName('پخش زنده Ashpazkhaneh 8', { timeout: 500 });
    }).toPass();

    // Kids_TV is named by its service name, Children.
    await page.getByRole('button', { name: 'دسته‌بندی کودک' }).click();
    await expect(page.getByRole('button', { name: 'دسته‌بندی کودک' })).toHaveAttribute('aria-pressed', 'true');
    await expect.poll(() => requests.at(-1)?.toString()).toBe('page=1&per_page=48&category=Kids_TV');
    await expect(cards(page).first()).toHaveAccessibleName('پخش زنده Koodak Land 1');
    for (const name of await cards(page).evaluateAll((links) => links.map((link) => link.ariaLabel)))
      expect(name).toMatch(/Koodak Land/);
  });

  test('a search of spaces sends no q; a search that finds nothing says so', async ({ page }) => {
    const requests = channelRequests(page);
    await page.goto('/television');
    await page.getByRole('button', { name: 'دسته‌بندی هواشناسی' }).click();
    await expect(page.getByText('شبکه فعالی پیدا نشد.')).toBeVisible();

    const search = page.getByRole('textbox', { name: 'جست‌وجوی شبکه تلویزیونی' });
    await search.fill('   ');
    await page.waitForTimeout(800);
    expect(requests.some((params) => params.has('q'))).toBe(false);
    await expect(page.getByText('شبکه فعالی پیدا نشد.')).toBeVisible();

    await page.getByRole('button', { name: 'دسته‌بندی همه' }).click();
    await search.fill(' no such channel ');
    await expect(page.getByText('شبکه‌ای با این نام پیدا نشد.')).toBeVisible();
    expect(requests.at(-1)?.toString()).toBe('page=1&per_page=48&q=no+such+channel');

    await search.fill('mostanad 3');
    await expect(cards(page)).toHaveCount(1);
    await page.getByRole('button', { name: 'پاک کردن جست‌وجوی شبکه' }).click();
    await expect(search).toHaveValue('');
    await expect(cards(page).nth(8)).toBeVisible();
  });

  test('a channel plays, its overlay hides and comes back, and back returns to the tab', async ({ page }) => {
    await page.goto('/television');
    await page.getByRole('link', { name: 'پخش زنده Cinavo News 1' }).click();
    await expect(page).toHaveURL(/\/tv\/cinavo-news-1$/);
    await expect(page.getByRole('heading', { name: 'Cinavo News 1' })).toBeVisible();
    await expect(page.getByText('● پخش زنده')).toBeVisible();
    // One stream: no chips.
    await expect(page.getByRole('button', { name: /^پخش / })).toHaveCount(0);

    await expect.poll(() => playedSeconds(page), { timeout: 30_000 }).toBeGreaterThan(1);
    const start = await playedSeconds(page);
    await expect.poll(() => playedSeconds(page), { timeout: 15_000 }).toBeGreaterThan(start + 1);

    const back = page.getByRole('button', { name: 'بازگشت', exact: true });
    await expect(back).toBeHidden({ timeout: 10_000 });
    await page.locator('video').dispatchEvent('pointerdown');
    await back.click();
    await expect(page).toHaveURL(/\/television$/);
  });

  test('a second stream chip switches the stream and plays it', async ({ page }) => {
    const playlists: string[] = [];
    page.on('request', (request) => {
      const found = /\/live-streams\/([^/]+)\/proxy$/.exec(new URL(request.url()).pathname);
      if (found?.[1]) playlists.push(found[1]);
    });
    await page.goto('/television');
    await page.getByRole('link', { name: 'پخش زنده Varzesh Plus 2' }).click();

    // The service's first stream plays, although it marks the second as primary.
    const chips = page.getByRole('group').getByRole('button');
    await expect(chips).toHaveText(['720p', 'پشتیبان', 'پخش ۳']);
    await expect(chips.nth(0)).toHaveAttribute('aria-pressed', 'true');
    await expect.poll(() => playlists[0]).toBe('101');

    await chips.nth(1).click();
    await expect(chips.nth(1)).toHaveAttribute('aria-pressed', 'true');
    await expect(chips.nth(0)).toHaveAttribute('aria-pressed', 'false');
    await expect.poll(() => playlists.includes('102')).toBe(true);
    await expect.poll(() => playedSeconds(page), { timeout: 30_000 }).toBeGreaterThan(1);
    expect(await page.locator('video').evaluate((video: HTMLVideoElement) => video.paused)).toBe(false);
  });
});

test.describe('a live stream that fails', () => {
  test.afterEach(async ({ page }) => clearFaults(page));

  for (const [failure, fault] of FAILURES) {
    test(`${failure}: the error state, whose retry plays the mended stream`, async ({ page }) => {
      await devControl(page, 'faults', fault(await streamOf(page, 'cinavo-news-1')));
      await page.goto('/tv/cinavo-news-1');
      await expect(page.getByText(UNAVAILABLE)).toBeVisible({ timeout: 60_000 });
      await expect(page.locator('video')).toHaveCount(0);
      // The way back stays in sight with the failure.
      await page.waitForTimeout(4000);
      await expect(page.getByRole('button', { name: 'بازگشت', exact: true })).toBeVisible();

      await clearFaults(page);
      await page.getByRole('button', { name: 'تلاش دوباره' }).click();
      await expect(page.getByText(UNAVAILABLE)).toBeHidden();
      await expectPlaying(page);
    });
  }

  test('segments that start failing while the stream plays end it in the error state', async ({ page }) => {
    await page.goto('/tv/cinavo-news-1');
    await expectPlaying(page);
    await devControl(page, 'faults', segments404(await streamOf(page, 'cinavo-news-1')));
    await expect(page.getByText(UNAVAILABLE)).toBeVisible({ timeout: 60_000 });

    await clearFaults(page);
    await page.getByRole('button', { name: 'تلاش دوباره' }).click();
    await expectPlaying(page);
  });

  test('a failed stream keeps the stream chips, and another stream plays', async ({ page }) => {
    await devControl(page, 'faults', segments404(await streamOf(page, 'varzesh-plus-2', 0)));
    await page.goto('/tv/varzesh-plus-2');
    await expect(page.getByText(UNAVAILABLE)).toBeVisible({ timeout: 60_000 });

    const chips = page.getByRole('group').getByRole('button');
    await expect(chips).toHaveText(['720p', 'پشتیبان', 'پخش ۳']);
    await chips.nth(1).click();
    await expect(chips.nth(1)).toHaveAttribute('aria-pressed', 'true');
    await expect(page.getByText(UNAVAILABLE)).toBeHidden();
    await expectPlaying(page);
  });

  test('a playlist of 100,000 segments plays, and back still leaves it', async ({ page }) => {
    const stream = await streamOf(page, 'cinavo-news-1');
    await devControl(page, 'faults', { path: proxyOf(stream), playlist_window: 100_000 });
    await page.goto('/television');
    await page.getByRole('link', { name: 'پخش زنده Cinavo News 1' }).click();
    await expectPlaying(page);
    await expect(page.getByText(UNAVAILABLE)).toHaveCount(0);

    await page.locator('video').dispatchEvent('pointerdown');
    await page.getByRole('button', { name: 'بازگشت', exact: true }).click();
    await expect(page).toHaveURL(/\/television$/);
  });
});
