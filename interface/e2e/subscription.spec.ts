import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { devControl, newAccountEmail, signInThroughScreen } from './support/session';

// The gateway page is served over TLS with the devapi's own certificate.
test.use({ ignoreHTTPSErrors: true });

test.afterEach(async ({ page }) => {
  await devControl(page, 'free-access', { enabled: false });
  await page.request.delete(`${process.env.CINAVO_E2E_DEVAPI ?? ''}/__dev/faults`);
});

async function registerThroughScreen(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'حساب ندارید؟ ثبت‌نام کنید' }).click();
  await page.getByLabel('نام و نام خانوادگی', { exact: true }).fill('خریدار');
  await page.getByLabel('ایمیل', { exact: true }).fill(newAccountEmail());
  await page.getByLabel('رمز عبور', { exact: true }).fill('buyer-pass-1');
  await page.getByLabel('تکرار رمز عبور', { exact: true }).fill('buyer-pass-1');
  await page.getByRole('button', { name: 'ساخت حساب', exact: true }).click();
}

// Opens the subscription screen signed out, then signs up from its button and comes back to it.
async function openSignedUp(page: Page): Promise<void> {
  await page.goto('/subscription');
  await page.getByRole('button', { name: 'پرداخت اشتراک' }).click();
  await registerThroughScreen(page);
  await expect(page.getByRole('button', { name: 'پرداخت اشتراک' })).toHaveText('پرداخت و فعال‌سازی اشتراک');
}

async function startPayment(page: Page): Promise<Page> {
  const popup = page.waitForEvent('popup');
  await page.getByRole('button', { name: 'پرداخت اشتراک' }).click();
  const gateway = await popup;
  await expect(gateway.getByRole('heading', { name: 'درگاه پرداخت آزمایشی' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'پرداخت اشتراک' })).toBeDisabled();
  return gateway;
}

test.describe('subscription purchase', () => {
  test('signed out, the button leads to sign-in without asking for a payment', async ({ page }) => {
    const payments: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('subscription-payments')) payments.push(request.url());
    });
    await page.goto('/subscription');
    await expect(page.getByRole('heading', { name: 'مدت اشتراک' })).toBeVisible();
    const pay = page.getByRole('button', { name: 'پرداخت اشتراک' });
    await expect(pay).toHaveText('ورود برای خرید اشتراک');
    await pay.click();
    await expect(page.getByRole('heading', { name: 'ورود به سیناوو' })).toBeVisible();
    expect(payments).toEqual([]);
  });

  test('every plan is listed and the gateway decides between tomans and dollars', async ({ page }) => {
    await page.goto('/subscription');
    const plans = page.getByRole('button', { name: /^انتخاب اشتراک / });
    await expect(plans).toHaveCount(5);
    await expect(plans.first()).toHaveAttribute('aria-pressed', 'true');
    await expect(plans.first()).toContainText('تومان');
    await page.getByRole('button', { name: /^انتخاب درگاه هلکت/ }).click();
    for (const plan of await plans.all()) await expect(plan).toContainText('دلار');
    await page.getByRole('button', { name: /^انتخاب درگاه نوپیمنتس/ }).click();
    await expect(plans.first()).toContainText('تومان');
    await plans.nth(1).click();
    await expect(plans.nth(1)).toHaveAttribute('aria-pressed', 'true');
    await expect(plans.first()).toHaveAttribute('aria-pressed', 'false');
  });

  test('a full purchase from the profile activates the subscription shown there', async ({ page }) => {
    await page.goto('/profile');
    await page.getByRole('button', { name: 'ورود یا ساخت حساب' }).click();
    await registerThroughScreen(page);
    await expect(page.getByText('اشتراک فعال ندارید')).toBeVisible();
    await page.getByRole('button', { name: 'خرید یا تمدید اشتراک' }).click();

    const plans = page.getByRole('button', { name: /^انتخاب اشتراک / });
    await plans.nth(1).click();
    await page.getByRole('button', { name: /^انتخاب درگاه هلکت/ }).click();
    const planName = (await plans.nth(1).locator('span[dir]').first().textContent()) ?? '';
    const gateway = await startPayment(page);
    await gateway.getByRole('button', { name: 'پرداخت موفق' }).click();
    // A browser cannot follow the app's return address; closing the window hands over to polling.
    await gateway.close();
    await expect(page).toHaveURL(/\/subscription\/result\?payment=\d+$/);
    await expect(page.getByRole('heading', { name: 'اشتراک شما فعال شد' })).toBeVisible();
    await expect(page.getByText(`اشتراک ${planName} با موفقیت فعال شد.`)).toBeVisible();
    await expect(page.getByText(/^کد پیگیری: CNV-/)).toBeVisible();

    await page.getByRole('button', { name: 'بازگشت به حساب کاربری' }).click();
    await expect(page).toHaveURL(/\/profile$/);
    await expect(page.getByText(/^[۰-۹]+ روز باقی‌مانده$/)).toBeVisible();
    await expect(page.getByText(/^اعتبار تا /)).toBeVisible();
    await expect(page.getByRole('button', { name: 'خرید یا تمدید اشتراک' })).toHaveText('تمدید اشتراک');
    const history = page.getByRole('listitem');
    await expect(history).toHaveCount(1);
    await expect(history).toContainText(planName);
    await expect(history).toContainText('دلار');
    await expect(history).toContainText(/هلکت.* · خرید در /);
  });

  test('a dismissed gateway window opens the result, which polls until the payment settles', async ({ page }) => {
    await openSignedUp(page);
    const gateway = await startPayment(page);
    const polls: number[] = [];
    page.on('request', (request) => {
      if (/subscription-payments\/\d+$/.test(request.url())) polls.push(Date.now());
    });
    await gateway.close();
    await expect(page.getByRole('heading', { name: 'در حال تأیید پرداخت…' })).toBeVisible();
    const id = new URL(page.url()).searchParams.get('payment');
    await expect.poll(() => polls.length, { timeout: 10_000 }).toBeGreaterThanOrEqual(3);
    await devControl(page, `payments/${id}/settle`, { status: 'failed' });
    await expect(page.getByRole('heading', { name: 'پرداخت ناموفق بود' })).toBeVisible();
    const settledAt = polls.length;
    await page.waitForTimeout(4500);
    expect(polls.length).toBe(settledAt);

    await page.getByRole('button', { name: 'خرید مجدد اشتراک' }).click();
    await expect(page).toHaveURL(/\/subscription$/);
    await expect(page.getByRole('button', { name: 'پرداخت اشتراک' })).toBeEnabled();
  });

  test('a start refused by the service shows its message under the gateways', async ({ page }) => {
    await openSignedUp(page);
    await page.request.post(`${process.env.CINAVO_E2E_DEVAPI ?? ''}/__dev/faults`, {
      data: {
        path: '/api/v1/subscription-payments',
        json: {
          success: true,
          data: { redirect_url: 'http://127.0.0.1/pay', payment: null },
          meta: null,
          errors: null,
        },
      },
    });
    await page.getByRole('button', { name: 'پرداخت اشتراک' }).click();
    await expect(page.getByRole('alert')).toHaveText('آدرس درگاه پرداخت معتبر نیست.');
    await expect(page.getByRole('button', { name: 'پرداخت اشتراک' })).toBeEnabled();
  });

  test('under free access the notice takes the place of the plans', async ({ page }) => {
    await devControl(page, 'free-access', { enabled: true });
    await page.goto('/subscription');
    await expect(page.getByRole('heading', { name: 'تماشای فیلم‌ها رایگان است' })).toBeVisible();
    await expect(page.getByRole('button', { name: /^انتخاب اشتراک / })).toHaveCount(0);
  });

  test('the result screen asks a signed-out user to sign in, and needs a payment id', async ({ page }) => {
    await page.goto('/subscription/result?payment=1');
    await expect(page.getByText('برای دریافت نتیجه پرداخت وارد حساب خود شوید.')).toBeVisible();
    await page.getByRole('button', { name: 'ورود به حساب' }).click();
    await signInThroughScreen(page, 'user@cinavo.test', 'cinavo-user-1');
    await expect(page.getByText('پرداخت پیدا نشد.')).toBeVisible();
    await expect(page.getByRole('button', { name: 'تلاش دوباره' })).toBeVisible();
  });
});
