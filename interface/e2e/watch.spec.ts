import type { APIRequestContext, Page } from '@playwright/test';
import { api, clearFaults, readData } from './support/catalog';
import { expect, test } from './fixtures';
import { devapiOrigin, devControl, newAccountEmail, SEED, signInThroughScreen } from './support/session';

// Titles of the devapi's seed. Every option's first file is a 720p Matroska file that only the
// service's authenticated reads may fetch; the 480p archive files (MP4, sometimes WebM) play by
// a signed address, so a plain <video> in Chromium plays them.
const FILM = 'the-stone-choir';
// Its Persian subtitle is shifted by 1,500 ms: cue 2 runs from 7.5 to 11.5 s (unshifted 6 to 10).
const FILM_WITH_OFFSET = 'blue-desert';
const SERIES = 'caspian-nights';

interface Account {
  email: string;
  password: string;
}

let subscriber: Account;

async function createSubscriber(request: APIRequestContext): Promise<Account> {
  const account = { email: newAccountEmail(), password: 'watcher-pass-1' };
  const registered = await request.post(api('auth/register-token'), {
    data: {
      name: 'بیننده',
      email: account.email,
      password: account.password,
      password_confirmation: account.password,
      device_name: 'e2e',
    },
  });
  expect(registered.ok()).toBe(true);
  const token = ((await registered.json()) as { data: { access_token: string } }).data.access_token;
  const started = await request.post(api('subscription-payments'), {
    headers: { Authorization: `Bearer ${token}` },
    data: { plan_id: '1', gateway: 'payping', return_url: 'cinavo://subscription/result' },
  });
  expect(started.ok()).toBe(true);
  const payment = ((await started.json()) as { data: { payment: { id: string } } }).data.payment.id;
  const settled = await request.post(`${devapiOrigin()}/__dev/payments/${payment}/settle`, {
    data: { status: 'paid' },
  });
  expect(settled.ok()).toBe(true);
  return account;
}

test.beforeAll(async ({ request }) => {
  subscriber = await createSubscriber(request);
});

test.afterEach(async ({ page }) => {
  await devControl(page, 'free-access', { enabled: false });
  await clearFaults(page);
});

const video = (page: Page) => page.locator('video');
// The screen's record of its failures and rebuilds.
const recovery = (page: Page) => page.locator('[data-playback-rebuilds]');
const qualityButton = (page: Page) => page.getByRole('button', { name: 'انتخاب کیفیت و نسخه صدا' });

function readVideo<T>(page: Page, read: (element: HTMLVideoElement) => T): Promise<T> {
  return video(page).evaluate(read);
}

// The token lives in memory outside the host, so each test signs in from the watch screen's prompt.
async function openSignedIn(page: Page, path: string, account: Account): Promise<void> {
  await page.goto(path);
  await expect(page.getByRole('heading', { name: 'برای تماشا وارد شوید' })).toBeVisible();
  await page.getByRole('button', { name: 'ورود به حساب' }).click();
  await signInThroughScreen(page, account.email, account.password);
}

// The controls hide after 3.5 s; a press anywhere on the screen brings them back.
async function openSettings(page: Page): Promise<void> {
  if (!(await qualityButton(page).isVisible())) await video(page).dispatchEvent('pointerdown');
  await qualityButton(page).click();
  await expect(page.getByRole('dialog', { name: 'تنظیمات' })).toBeVisible();
}

async function choose(page: Page, chip: string): Promise<void> {
  await openSettings(page);
  await page.getByRole('dialog', { name: 'تنظیمات' }).getByRole('button', { name: chip, exact: true }).click();
  await expect(page.getByRole('dialog', { name: 'تنظیمات' })).toHaveCount(0);
}

async function expectPlaying(page: Page): Promise<void> {
  await expect
    .poll(() => readVideo(page, (element) => element.readyState), { timeout: 30_000 })
    .toBeGreaterThanOrEqual(2);
  const start = await readVideo(page, (element) => element.currentTime);
  await expect
    .poll(() => readVideo(page, (element) => element.currentTime), { timeout: 30_000 })
    .toBeGreaterThan(start + 0.5);
}

test.describe('watch screen', () => {
  test('a subscriber plays a film from its 480p archive file; Matroska without a header does not play here', async ({
    page,
  }) => {
    const archiveRequests: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/playback/external-files/')) archiveRequests.push(request.url());
    });
    await openSignedIn(page, `/watch/${FILM}`, subscriber);
    await expect(qualityButton(page)).toContainText('720p · دوبله فارسی');
    // A <video> cannot send the Authorization header the 720p file needs. The screen builds its
    // player once more before it gives up, and says why.
    await expect(page.getByRole('alert')).toContainText('این نسخهٔ ویدئو قابل پخش نیست؛ کیفیت دیگری را انتخاب کنید.');
    await expect(recovery(page)).toHaveAttribute('data-playback-rebuilds', '1');
    await expect(recovery(page)).toHaveAttribute('data-playback-failure', /^media error 4\b/);
    expect(archiveRequests).toEqual([]);

    await choose(page, '480p');
    await expect(qualityButton(page)).toContainText('480p · دوبله فارسی');
    await expectPlaying(page);
    expect(archiveRequests).toHaveLength(1);
    expect(await readVideo(page, (element) => element.currentSrc)).toMatch(
      /\/media\/archive\/the-stone-choir\/dubbed-480p\.mp4\?expires=\d+&signature=/,
    );
  });

  test('switching the audio and the quality changes the source, and the keyboard drives the player', async ({
    page,
  }) => {
    await openSignedIn(page, `/watch/${FILM}`, subscriber);
    await choose(page, '480p');
    await expectPlaying(page);
    await choose(page, 'زبان اصلی');
    await expect(qualityButton(page)).toContainText('480p · زبان اصلی');
    await expect.poll(() => readVideo(page, (element) => element.currentSrc)).toContain('/original-480p.mp4?');
    await expectPlaying(page);

    // Space pauses, → and ← move 10 s either way whatever the reading direction, ↓ lowers the volume, M mutes.
    await page.keyboard.press('Space');
    await expect.poll(() => readVideo(page, (element) => element.paused)).toBe(true);
    await readVideo(page, (element) => {
      element.currentTime = 20;
    });
    await page.keyboard.press('ArrowRight');
    await expect.poll(() => readVideo(page, (element) => element.currentTime)).toBeCloseTo(30, 1);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await expect.poll(() => readVideo(page, (element) => element.currentTime)).toBeCloseTo(10, 1);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('KeyM');
    expect(await readVideo(page, (element) => [element.volume, element.muted])).toEqual([0.9, true]);
    await page.keyboard.press('Space');
    await expect.poll(() => readVideo(page, (element) => element.paused)).toBe(false);

    await choose(page, '720p');
    await expect(qualityButton(page)).toContainText('720p · زبان اصلی');
    await expect
      .poll(() => readVideo(page, (element) => element.currentSrc))
      .toContain('/media/files/the-stone-choir/original-720p.mkv');
  });

  test('a held arrow key moves as far as its presses, one seek at a time', async ({ page }) => {
    await openSignedIn(page, `/watch/${FILM}`, subscriber);
    await choose(page, '480p');
    await expectPlaying(page);
    const from = await readVideo(page, (element) => {
      element.pause();
      // Seeks that start while another runs are counted apart.
      const counts = { seeks: 0, overlaps: 0, running: false };
      element.addEventListener('seeking', () => {
        counts.seeks += 1;
        if (counts.running) counts.overlaps += 1;
        counts.running = true;
      });
      element.addEventListener('seeked', () => (counts.running = false));
      (window as unknown as { seekCounts: typeof counts }).seekCounts = counts;
      return element.currentTime;
    });
    // As a held key sends them: ten presses with no wait between them.
    for (let press = 0; press < 10; press++) await page.keyboard.down('ArrowRight');
    await page.keyboard.up('ArrowRight');
    await expect.poll(() => readVideo(page, (element) => element.currentTime)).toBeCloseTo(from + 100, 1);
    await expect.poll(() => readVideo(page, (element) => element.seeking)).toBe(false);
    const counts = await page.evaluate(() => (window as unknown as { seekCounts: object }).seekCounts);
    expect(counts).toMatchObject({ overlaps: 0 });
    expect((counts as { seeks: number }).seeks).toBeLessThanOrEqual(10);
  });

  test('the subtitle line shows the cue the service shifted by its offset', async ({ page }) => {
    const subtitleRequests: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/playback/subtitles/')) subtitleRequests.push(request.url());
    });
    await openSignedIn(page, `/watch/${FILM_WITH_OFFSET}`, subscriber);
    await choose(page, '480p');
    await choose(page, 'زبان اصلی');
    await expectPlaying(page);
    await openSettings(page);
    const panel = page.getByRole('dialog', { name: 'تنظیمات' });
    await expect(panel.getByRole('button', { name: 'فارسی · fa' })).toHaveAttribute('aria-pressed', 'true');
    await expect(panel.getByRole('button', { name: 'خاموش' })).toHaveAttribute('aria-pressed', 'false');
    await panel.getByRole('button', { name: 'بستن انتخاب کیفیت' }).click();
    expect(subtitleRequests.at(-1)).toMatch(/\?offset=1500$/);

    const line = page.getByText(/^جمله شماره \d+ زیرنویس فارسی$/);
    const at = async (time: number) =>
      readVideo(page, (element) => {
        element.pause();
        element.currentTime = 0;
      }).then(() =>
        page.evaluate((seconds) => {
          const element = document.querySelector('video');
          if (element) element.currentTime = seconds;
        }, time),
      );
    await at(11.2);
    await expect(line).toHaveText('جمله شماره 2 زیرنویس فارسی');
    // Unshifted, cue 2 would cover 7 s; shifted, nothing does.
    await at(7);
    await expect(line).toHaveCount(0);
    await at(3);
    await expect(line).toHaveText('جمله شماره 1 زیرنویس فارسی');

    await choose(page, 'خاموش');
    await at(11.2);
    await page.waitForTimeout(600);
    await expect(line).toHaveCount(0);
  });

  test('a series opened without season and episode plays the first episode and highlights no episode chip', async ({
    page,
  }) => {
    await openSignedIn(page, `/watch/${SERIES}`, subscriber);
    await choose(page, '480p');
    await expectPlaying(page);
    expect(await readVideo(page, (element) => element.currentSrc)).toContain(`/archive/${SERIES}/s01e01/`);
    await openSettings(page);
    const chips = page.getByRole('dialog', { name: 'تنظیمات' }).getByRole('button', { name: /^فصل \d+، قسمت \d+$/ });
    await expect(chips).toHaveCount(10);
    await expect(chips.first()).toHaveText('فصل 1، قسمت 1');
    for (const chip of await chips.all()) await expect(chip).toHaveAttribute('aria-pressed', 'false');

    // An episode chip replaces the screen with that episode, which is then the highlighted one.
    await chips.filter({ hasText: 'فصل 2، قسمت 3' }).click();
    await expect(page).toHaveURL(new RegExp(`/watch/${SERIES}\\?season=2&episode=3$`));
    await choose(page, '480p');
    await expectPlaying(page);
    expect(await readVideo(page, (element) => element.currentSrc)).toContain(`/archive/${SERIES}/s02e03/`);
    await openSettings(page);
    await expect(page.getByRole('button', { name: 'فصل 2، قسمت 3' })).toHaveAttribute('aria-pressed', 'true');
  });

  test('free access without a token asks for sign-in; a user without a subscription is asked to buy one', async ({
    page,
  }) => {
    await devControl(page, 'free-access', { enabled: true });
    await page.goto(`/watch/${FILM}`);
    await expect(page.getByRole('heading', { name: 'برای تماشا وارد شوید' })).toBeVisible();
    await expect(page.getByText('برای ادامهٔ تماشا وارد حساب سیناوو شوید.')).toBeVisible();
    await devControl(page, 'free-access', { enabled: false });

    await page.getByRole('button', { name: 'ورود به حساب' }).click();
    await signInThroughScreen(page, SEED.user.email, SEED.user.password);
    await expect(page.getByText('برای تماشای فیلم به اشتراک فعال نیاز دارید.')).toBeVisible();
    await page.getByRole('button', { name: 'خرید اشتراک' }).click();
    await expect(page).toHaveURL(/\/subscription$/);
  });

  test('a player that stands still at its start is built again once and plays', async ({ page }) => {
    // The first answer for the file trickles so slowly that not even its header arrives in ten
    // seconds; the next one is whole.
    await devControl(page, 'faults', {
      path: `/media/archive/${FILM}/dubbed-480p.mp4`,
      bytes_per_second: 1000,
      count: 1,
    });
    await openSignedIn(page, `/watch/${FILM}`, subscriber);
    await choose(page, '480p');
    await expect(recovery(page)).toHaveAttribute('data-playback-rebuilds', '1', { timeout: 30_000 });
    await expect(recovery(page)).toHaveAttribute('data-playback-failure', /^stalled at 0\.0 s/);
    await expectPlaying(page);
    await expect(page.getByRole('alert')).toHaveCount(0);
  });

  test('a vip user without a subscription plays', async ({ page }) => {
    await openSignedIn(page, `/watch/${FILM}`, SEED.vip);
    await choose(page, '480p');
    await expectPlaying(page);
  });

  test('an archive address that cannot be had shows the error view, and its retry recovers', async ({ page }) => {
    const title = await readData<{
      downloads: { audio_type: string; qualities: { quality: string; titles: { files: { id: string }[] }[] }[] }[];
    }>(page, `movies/${FILM}`);
    const file = title.downloads[0]?.qualities.find((quality) => quality.quality === '480p')?.titles[0]?.files[0];
    expect(file).toBeDefined();
    await devControl(page, 'faults', { path: `/api/v1/playback/external-files/${file?.id ?? ''}`, status: 500 });

    await openSignedIn(page, `/watch/${FILM}`, subscriber);
    await choose(page, '480p');
    // The shared cache retries twice (1 s and 2 s apart) before the error shows.
    await expect(page.getByText('ارتباط برقرار نشد')).toBeVisible({ timeout: 20_000 });
    await expect(video(page)).toHaveCount(0);
    await clearFaults(page);
    await page.getByRole('button', { name: 'تلاش دوباره' }).click();
    await expect(qualityButton(page)).toContainText('480p · دوبله فارسی');
    await expectPlaying(page);
  });

  test('progress is stored every few seconds while the film plays, before the screen is left', async ({ page }) => {
    await openSignedIn(page, `/watch/${FILM}`, subscriber);
    await choose(page, '480p');
    await expectPlaying(page);
    const storedPosition = () =>
      page.evaluate(() => {
        const [entry] = JSON.parse(localStorage.getItem('cinavo.local-progress') ?? '[]') as { position?: number }[];
        return entry?.position ?? 0;
      });
    // Saved every 5 s: a page that crashes or hangs loses no more than that.
    await expect.poll(storedPosition, { timeout: 15_000 }).toBeGreaterThan(2);
    const first = await storedPosition();
    await expect.poll(storedPosition, { timeout: 15_000 }).toBeGreaterThan(first + 3);
    await expect(page).toHaveURL(new RegExp(`/watch/${FILM}$`));
  });

  test('leaving stores how far the user got, and the profile lists it', async ({ page }) => {
    await openSignedIn(page, `/watch/${FILM}`, subscriber);
    await choose(page, '480p');
    await expectPlaying(page);
    await readVideo(page, (element) => {
      element.currentTime = 60;
    });
    await expect.poll(() => readVideo(page, (element) => element.currentTime)).toBeGreaterThan(60);
    await page.waitForTimeout(500);

    // Opened by address, the screen has nothing beneath it but Home, so back opens the title page.
    await video(page).dispatchEvent('pointerdown');
    await page.getByRole('button', { name: 'بازگشت', exact: true }).click();
    await expect(page).toHaveURL(new RegExp(`/title/${FILM}$`));
    const stored = await page.evaluate(
      () => JSON.parse(localStorage.getItem('cinavo.local-progress') ?? '[]') as unknown[],
    );
    expect(stored[0]).toEqual({
      slug: FILM,
      title: 'The Stone Choir',
      position: expect.any(Number),
      duration: 120,
      updatedAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
    });
    expect((stored[0] as { position: number }).position).toBeGreaterThan(60);

    // From the title page, the back arrow leads Home; the profile tab lists the title.
    await page.getByRole('button', { name: 'بازگشت', exact: true }).click();
    await page
      .getByRole('link', { name: 'پروفایل' })
      .or(page.getByRole('button', { name: 'پروفایل' }))
      .first()
      .click();
    await expect(page.getByRole('link', { name: /^The Stone Choir/ })).toHaveAttribute('href', `/watch/${FILM}`);
  });
});
