import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

// The real transport, built like the interface, calling a private devapi from Chromium: CORS
// preflights, the browser's own redirect and cancellation rules, and the devapi's fault switch.
const devapi = () => process.env.CINAVO_E2E_DEVAPI ?? '';

async function openHarness(page: Page) {
  await page.goto(process.env.CINAVO_E2E_HARNESS_URL ?? '');
  await page.waitForFunction(() => 'cinavoTransport' in window);
}

async function setFault(page: Page, fault: Record<string, unknown>) {
  const response = await page.request.post(`${devapi()}/__dev/faults`, { data: fault });
  expect(response.ok()).toBe(true);
}

async function signIn(page: Page, email: string, password: string): Promise<string> {
  const signedIn = await page.evaluate(
    ([address, secret]) =>
      window.cinavoTransport.apiRequest('auth/token', {
        method: 'POST',
        body: JSON.stringify({ email: address, password: secret, device_name: 'e2e' }),
      }),
    [email, password],
  );
  expect(signedIn.failed).toBe(false);
  const token = (signedIn as { value: { data: { access_token: string } } }).value.data.access_token;
  await page.evaluate((value) => window.cinavoTransport.setToken(value), token);
  return token;
}

test.describe('transport in Chromium against the devapi', () => {
  test.beforeEach(async ({ page }) => {
    await openHarness(page);
  });
  test.afterEach(async ({ page }) => {
    await page.request.delete(`${devapi()}/__dev/faults`);
  });

  test('signs in with a JSON body and then sends the bearer token', async ({ page }) => {
    const before = await page.evaluate(() => window.cinavoTransport.apiRequest('auth/me', { authenticated: true }));
    expect(before).toMatchObject({ failed: true, kind: 'unauthorized', status: 401 });
    await signIn(page, 'user@cinavo.test', 'cinavo-user-1');
    const me = await page.evaluate(() => window.cinavoTransport.apiRequest('/auth/me', { authenticated: true }));
    expect(me).toMatchObject({ failed: false, value: { success: true } });
  });

  test('classifies a missing title, an HTML 502 and a time-out', async ({ page }) => {
    const missing = await page.evaluate(() =>
      window.cinavoTransport.apiRequest('movies/no-such-title', { cache: 'no-store' }),
    );
    expect(missing).toMatchObject({ failed: true, name: 'ApiError', kind: 'not-found', status: 404 });

    await setFault(page, { path: '/api/v1/categories', html: '<html><body>Bad gateway</body></html>' });
    const html = await page.evaluate(() => window.cinavoTransport.apiRequest('categories'));
    expect(html).toEqual({
      failed: true,
      name: 'ApiError',
      message: 'ارتباط با سرور برقرار نشد.',
      kind: 'network',
      status: null,
    });

    await setFault(page, { path: '/api/v1/collections', delay_ms: 3000 });
    const slow = await page.evaluate(() => window.cinavoTransport.apiRequest('collections', { timeoutMs: 500 }));
    expect(slow).toMatchObject({
      failed: true,
      message: 'زمان پاسخگویی سرور به پایان رسید.',
      kind: 'timeout',
      status: null,
    });
  });

  test('reads subtitles only from the API origin', async ({ page }) => {
    const denied = await page.evaluate(() => window.cinavoTransport.apiTextRequest('playback/subtitles/1'));
    expect(denied).toMatchObject({ failed: true, message: 'دسترسی به زیرنویس امکان‌پذیر نیست.', status: 401 });

    await signIn(page, 'vip@cinavo.test', 'cinavo-vip-1');
    const port = new URL(devapi()).port;
    const viaOtherHost = await page.evaluate(
      (url) => window.cinavoTransport.apiTextRequest(url, { authenticated: true }),
      `http://localhost:${port}/api/v1/playback/subtitles/1?offset=0`,
    );
    expect(viaOtherHost.failed).toBe(false);
    expect((viaOtherHost as { value: string }).value.length).toBeGreaterThan(0);

    const foreign = await page.evaluate(
      (url) => window.cinavoTransport.apiTextRequest(url, { authenticated: true }),
      `http://localhost:${port}/subtitles/1.vtt`,
    );
    expect(foreign).toMatchObject({ failed: true, message: 'آدرس زیرنویس معتبر نیست.', kind: 'validation' });
  });

  test('fetches media bytes by range and fails on a redirect', async ({ page }) => {
    const ranged = await page.evaluate(
      (url) => window.cinavoTransport.playbackFetch(url, { Range: 'bytes=0-99' }),
      `${devapi()}/__dev/bytes?size=1000`,
    );
    expect(ranged).toEqual({ failed: false, value: { status: 206, length: 100 } });

    const target = encodeURIComponent(`${devapi()}/__dev/bytes?size=10`);
    const redirected = await page.evaluate(
      (url) => window.cinavoTransport.playbackFetch(url),
      `${devapi()}/__dev/redirect?to=${target}`,
    );
    expect(redirected).toMatchObject({ failed: true, name: 'TypeError' });

    const foreign = await page.evaluate(
      (url) => window.cinavoTransport.playbackFetch(url),
      `http://localhost:${new URL(devapi()).port}/__dev/bytes?size=10`,
    );
    expect(foreign).toMatchObject({ failed: true, message: 'آدرس پخش معتبر نیست.', kind: 'validation' });
  });
});
