import { expect, test } from './fixtures';
import { devapiOrigin } from './support/session';

// Outside the desktop host there is no file service: the views still work, and every start ends
// after the access check with the alert.
test.describe('downloads outside the host', () => {
  test('the choice sheet opens from the title page, a refused start alerts, Escape closes both', async ({ page }) => {
    const requests: string[] = [];
    page.on('request', (request) => requests.push(new URL(request.url()).pathname));
    await page.goto('/title/the-silent-river');
    await page.getByRole('button', { name: 'دانلود فیلم', exact: true }).click();
    const sheet = page.getByRole('dialog', { name: 'انتخاب کیفیت دانلود' });
    await expect(sheet).toBeVisible();
    await expect(sheet.getByText('رود خاموش', { exact: true })).toBeVisible();
    await expect(sheet.getByText('در اندروید، پوشهٔ Download یا زیرپوشهٔ دلخواه خود را انتخاب کنید.')).toBeVisible();

    await sheet.getByRole('button', { name: /^دانلود 720p · دوبله فارسی، \S+ مگابایت$/ }).click();
    const alert = page.getByRole('alertdialog', { name: 'دانلود شروع نشد' });
    await expect(alert).toBeVisible();
    await expect(alert.getByText('برای دانلود ابتدا وارد حساب کاربری شوید.')).toBeVisible();
    expect(requests).toContain('/api/v1/access-policy');
    await expect(alert.getByRole('button', { name: 'باشه' })).toBeFocused();

    await page.keyboard.press('Escape');
    await expect(alert).toHaveCount(0);
    await expect(sheet).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(sheet).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'دانلود فیلم', exact: true })).toBeFocused();
  });

  test('under free access the start reaches the missing file service', async ({ page }) => {
    await page.request.post(`${devapiOrigin()}/__dev/free-access`, { data: { enabled: true } });
    try {
      await page.goto('/title/the-silent-river');
      await page.getByRole('button', { name: 'دانلود فیلم', exact: true }).click();
      await page.getByRole('button', { name: /^دانلود 720p · دوبله فارسی، \S+ مگابایت$/ }).click();
      await expect(
        page.getByRole('alertdialog').getByText('دانلود فقط در برنامهٔ دسکتاپ سیناوو ممکن است.'),
      ).toBeVisible();
      await page.getByRole('button', { name: 'باشه' }).click();
      await page.goto('/downloads');
      await expect(page.getByRole('heading', { name: 'دانلودهای من' })).toBeVisible();
      await expect(page.getByRole('heading', { name: 'هنوز چیزی دانلود نکرده‌اید' })).toBeVisible();
    } finally {
      await page.request.post(`${devapiOrigin()}/__dev/free-access`, { data: { enabled: false } });
    }
  });
});
