import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { devapiOrigin, devControl, SEED, signInThroughScreen } from './support/session';

test.afterEach(async ({ page }) => {
  await devControl(page, 'free-access', { enabled: false });
  await page.request.delete(`${devapiOrigin()}/__dev/faults`);
});

function watchPurchases(page: Page): string[] {
  const calls: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/subscription-purchases')) calls.push(request.url());
  });
  return calls;
}

// The token lives in memory outside the host, so each test signs in from the profile tab itself.
async function signInFromProfile(page: Page, account: { email: string; password: string }): Promise<void> {
  await page.goto('/profile');
  await expect(page.getByRole('heading', { name: 'حساب سیناوو' })).toBeVisible();
  await page.getByRole('button', { name: 'ورود یا ساخت حساب' }).click();
  await signInThroughScreen(page, account.email, account.password);
  await expect(page).toHaveURL(/\/profile$/);
  await expect(page.getByRole('heading', { name: 'حساب کاربری' })).toBeVisible();
}

const accessCard = (page: Page) => page.locator('section').filter({ hasText: 'وضعیت دسترسی' });

test.describe('profile', () => {
  test('an ordinary user sees the account, a buy button, the history, lists, favourites and progress', async ({
    page,
  }) => {
    await page.goto('/profile');
    const progress = Array.from({ length: 7 }, (_, i) => ({
      slug: `title-${i}`,
      title: `Title ${i}`,
      position: i === 1 ? 0 : 30,
      duration: i === 0 ? 0 : 100,
      updatedAt: '2026-12-13T23:04:51.000Z',
      ...(i === 2 ? { season: 2, episode: 5 } : {}),
    }));
    await page.evaluate((list) => localStorage.setItem('cinavo.local-progress', JSON.stringify(list)), progress);
    const purchases = watchPurchases(page);
    await signInFromProfile(page, SEED.user);

    await expect(page.getByText('کاربر آزمایشی', { exact: true })).toBeVisible();
    await expect(page.getByText('user@cinavo.test', { exact: true })).toBeVisible();
    await expect(page.getByText('تأیید شده', { exact: true })).toBeVisible();
    await expect(accessCard(page)).toContainText('اشتراک فعال ندارید');
    await expect(page.getByRole('button', { name: 'خرید یا تمدید اشتراک' })).toHaveText('خرید اشتراک');
    await expect(page.getByText('هنوز خرید موفقی ثبت نشده است.')).toBeVisible();
    expect(purchases).toEqual([expect.stringMatching(/subscription-purchases\?per_page=20$/)]);

    await expect(page.getByRole('link', { name: /^فهرست تماشای من/ })).toHaveAttribute('href', /^\/collection\/\d+$/);
    await expect(page.getByRole('link', { name: /^مشاهده / })).toHaveCount(2);

    const rows = page.getByRole('link', { name: /^Title \d/ });
    await expect(rows).toHaveText([
      'Title 0شروع تماشا',
      'Title 2۳۰٪ تماشا شده',
      'Title 3۳۰٪ تماشا شده',
      'Title 4۳۰٪ تماشا شده',
      'Title 5۳۰٪ تماشا شده',
    ]);
    await expect(rows.nth(1)).toHaveAttribute('href', '/watch/title-2?season=2&episode=5');
  });

  test('a vip user is shown the subscription status like anyone else', async ({ page }) => {
    await signInFromProfile(page, SEED.vip);
    await expect(accessCard(page)).toContainText('اشتراک فعال ندارید');
    await expect(page.getByRole('button', { name: 'خرید یا تمدید اشتراک' })).toBeVisible();
  });

  test('an admin sees administrator access, no buy button and still the history', async ({ page }) => {
    await signInFromProfile(page, SEED.admin);
    await expect(accessCard(page)).toContainText('دسترسی مدیر');
    await expect(page.getByRole('button', { name: 'خرید یا تمدید اشتراک' })).toHaveCount(0);
    await expect(page.getByText('سابقه خرید اشتراک')).toBeVisible();
    await expect(page.getByText('هنوز عنوانی به علاقه‌مندی‌ها اضافه نکرده‌اید.')).toBeVisible();
  });

  test('under free access there is no buy button, no history and no purchases request', async ({ page }) => {
    await devControl(page, 'free-access', { enabled: true });
    const purchases = watchPurchases(page);
    await signInFromProfile(page, SEED.user);
    await expect(accessCard(page)).toContainText('دسترسی رایگان فعال');
    await expect(page.getByRole('button', { name: 'خرید یا تمدید اشتراک' })).toHaveCount(0);
    await expect(page.getByText('سابقه خرید اشتراک')).toHaveCount(0);
    await expect(page.getByText('ادامه تماشا')).toBeVisible();
    expect(purchases).toEqual([]);
  });

  test('a failing block shows its own error row and retries on its own', async ({ page }) => {
    await page.request.post(`${devapiOrigin()}/__dev/faults`, {
      data: { path: '/api/v1/collections', status: 500 },
    });
    await signInFromProfile(page, SEED.user);
    const row = page.getByRole('button', { name: /؛ تلاش دوباره$/ });
    await expect(row).toBeVisible({ timeout: 20_000 });
    await expect(page.getByRole('link', { name: /^مشاهده / })).toHaveCount(2);
    await page.request.delete(`${devapiOrigin()}/__dev/faults`);
    await row.click();
    await expect(page.getByRole('link', { name: /^فهرست تماشای من/ })).toBeVisible();
  });

  test('signing out while the service is down still signs out', async ({ page }) => {
    await signInFromProfile(page, SEED.user);
    await page.request.post(`${devapiOrigin()}/__dev/faults`, {
      data: { path: '/api/v1/auth/logout', html: '<h1>down</h1>', status: 503 },
    });
    const logout = page.waitForResponse((response) => response.url().endsWith('/auth/logout'));
    await page.getByRole('button', { name: 'خروج از حساب' }).click();
    expect((await logout).status()).toBe(503);
    await expect(page.getByRole('heading', { name: 'حساب سیناوو' })).toBeVisible();

    // The token went with the user: the buy screen now asks to sign in.
    await page.goto('/subscription');
    await expect(page.getByRole('button', { name: 'پرداخت اشتراک' })).toHaveText('ورود برای خرید اشتراک');
  });
});
