import { expect, test } from './fixtures';
import { devapiOrigin, newAccountEmail, SEED, signInThroughScreen } from './support/session';

const field = (page: import('@playwright/test').Page, label: string) => page.getByLabel(label, { exact: true });

test.describe('sign-in screen', () => {
  test('a new account signs up, and after a reload signs in again; opened first, it lands on Home', async ({
    page,
  }) => {
    const email = newAccountEmail();
    await page.goto('/login');
    await expect(page.getByRole('heading', { name: 'ورود به سیناوو' })).toBeVisible();
    await page.getByRole('button', { name: 'حساب ندارید؟ ثبت‌نام کنید' }).click();
    await expect(page.getByRole('heading', { name: 'ساخت حساب سیناوو' })).toBeVisible();
    await field(page, 'نام و نام خانوادگی').fill('کاربر آزمایشی');
    await field(page, 'ایمیل').fill(email.toUpperCase());
    await field(page, 'رمز عبور').fill('secret-pass-1');
    await field(page, 'تکرار رمز عبور').fill('secret-pass-1');
    const signUp = page.waitForRequest((request) => request.url().endsWith('/auth/register-token'));
    await page.getByRole('button', { name: 'ساخت حساب', exact: true }).click();
    expect(JSON.parse((await signUp).postData() ?? '{}')).toMatchObject({ email, name: 'کاربر آزمایشی' });
    await expect(page).toHaveURL(/\/$/);
    await expect(page.getByRole('link', { name: 'خانه', exact: true })).toHaveAttribute('aria-current', 'page');

    // Outside the host the token lives in memory only, so a reload starts signed out.
    await page.goto('/login');
    await signInThroughScreen(page, email, 'secret-pass-1');
    await expect(page).toHaveURL(/\/$/);
  });

  test('shows the service message of a refused sign-up and keeps the fields', async ({ page }) => {
    await page.goto('/login');
    await page.getByRole('button', { name: 'حساب ندارید؟ ثبت‌نام کنید' }).click();
    await field(page, 'نام و نام خانوادگی').fill('تکراری');
    await field(page, 'ایمیل').fill(SEED.user.email);
    await field(page, 'رمز عبور').fill('12345678');
    await field(page, 'تکرار رمز عبور').fill('12345678');
    await page.getByRole('button', { name: 'ساخت حساب', exact: true }).click();
    await expect(page.getByRole('alert')).toHaveText('این ایمیل قبلاً ثبت شده است.');
    await expect(field(page, 'ایمیل')).toHaveValue(SEED.user.email);
    await expect(page.getByRole('button', { name: 'ساخت حساب', exact: true })).toBeEnabled();
  });

  test('checks the fields before sending and keeps what was typed across modes', async ({ page }) => {
    const requests: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/auth/')) requests.push(request.url());
    });
    await page.goto('/login');
    await field(page, 'ایمیل').fill(`\u200F${SEED.user.email}`);
    await field(page, 'رمز عبور').fill('1234567');
    await page.getByRole('button', { name: 'ورود', exact: true }).click();
    await expect(page.getByText('ایمیل معتبر وارد کنید.')).toBeVisible();
    await expect(page.getByText('رمز عبور حداقل ۸ نویسه است.')).toBeVisible();

    // After the first submission the checks follow each change.
    await field(page, 'رمز عبور').fill('wrong-password');
    await expect(page.getByText('رمز عبور حداقل ۸ نویسه است.')).toBeHidden();
    await field(page, 'ایمیل').fill(`${SEED.user.email} `);
    await expect(page.getByText('ایمیل معتبر وارد کنید.')).toBeVisible();
    await field(page, 'ایمیل').fill(SEED.user.email);
    await page.getByRole('button', { name: 'ورود', exact: true }).click();
    await expect(page.getByRole('alert')).not.toBeEmpty();

    await page.getByRole('button', { name: 'حساب ندارید؟ ثبت‌نام کنید' }).click();
    await expect(page.getByRole('alert')).toHaveCount(0);
    await expect(field(page, 'ایمیل')).toHaveValue(SEED.user.email);
    await expect(field(page, 'رمز عبور')).toHaveValue('wrong-password');

    await field(page, 'نام و نام خانوادگی').fill('سارا');
    await field(page, 'تکرار رمز عبور').fill('wrong-passworx');
    await page.getByRole('button', { name: 'ساخت حساب', exact: true }).click();
    await expect(page.getByText('تکرار رمز عبور مطابقت ندارد.')).toBeVisible();

    await page.getByRole('button', { name: 'نمایش رمز' }).click();
    await expect(field(page, 'تکرار رمز عبور')).toHaveAttribute('type', 'text');
    await expect(field(page, 'رمز عبور')).toHaveAttribute('type', 'text');
    expect(requests).toHaveLength(1);
  });

  test('while a sign-in runs the button says so and takes no second press', async ({ page }) => {
    await page.request.post(`${devapiOrigin()}/__dev/faults`, { data: { path: '/api/v1/auth/token', delay_ms: 1500 } });
    try {
      const sent: string[] = [];
      page.on('request', (request) => {
        if (request.url().endsWith('/auth/token')) sent.push(request.url());
      });
      await page.goto('/login');
      await field(page, 'ایمیل').fill(SEED.vip.email);
      await field(page, 'رمز عبور').fill(SEED.vip.password);
      await page.getByRole('button', { name: 'ورود', exact: true }).click();
      const busy = page.getByRole('button', { name: 'در حال ورود…' });
      await expect(busy).toBeDisabled();
      await expect(busy).toHaveCSS('opacity', '0.5');
      await busy.click({ force: true });
      await expect(page).toHaveURL(/\/$/);
      expect(sent).toHaveLength(1);
    } finally {
      await page.request.delete(`${devapiOrigin()}/__dev/faults`);
    }
  });
});
