import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { devapiOrigin } from './support/session';

// Finished downloads of one film, stored as the manager keeps them, then the tab opened on them.
async function storeDownloads(page: Page, count: number) {
  const items = Array.from({ length: count }, (_, index) => ({
    id: `f${String(index)}`,
    fileId: `f${String(index)}`,
    slug: 'the-silent-river',
    title: `رود خاموش ${String(index)}`,
    type: 'movie',
    quality: '720p',
    audioLabel: 'دوبله فارسی',
    localUri: `cinavo://localhost/__downloads/f${String(index)}.mkv`,
    fileName: `f${String(index)}.mkv`,
    bytesWritten: 1000,
    totalBytes: 1000,
    status: 'completed',
    createdAt: '2026-01-01T00:00:00.000Z',
    completedAt: '2026-01-01T00:00:00.000Z',
  }));
  await page.goto('/downloads');
  await page.evaluate((stored) => localStorage.setItem('cinavo.downloads.v1', stored), JSON.stringify(items));
  await page.reload();
}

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

  test('a finished file the player cannot play says so, after one more try', async ({ page }) => {
    await page.goto('/downloads');
    await page.evaluate(() =>
      localStorage.setItem(
        'cinavo.downloads.v1',
        JSON.stringify([
          {
            id: 'f1',
            fileId: 'f1',
            slug: 'the-silent-river',
            title: 'رود خاموش',
            type: 'movie',
            quality: '720p',
            audioLabel: 'دوبله فارسی',
            // A browser has nothing behind the host's scheme: the player fails on it.
            localUri: 'cinavo://localhost/__downloads/f1.mkv',
            fileName: 'f1.mkv',
            bytesWritten: 1000,
            totalBytes: 1000,
            status: 'completed',
            createdAt: '2026-01-01T00:00:00.000Z',
            completedAt: '2026-01-01T00:00:00.000Z',
          },
        ]),
      ),
    );
    await page.goto('/downloads/f1');
    await expect(page.getByRole('alert')).toContainText('این نسخهٔ ویدئو قابل پخش نیست.');
    await expect(page.locator('[data-playback-rebuilds]')).toHaveAttribute('data-playback-rebuilds', '1');
    await expect(page.locator('[data-playback-failure]')).toHaveAttribute('data-playback-failure', /^media error/);
    await expect(page.getByRole('button', { name: 'بازگشت به دانلودها' })).toBeVisible();
  });

  test('a long stored list builds only the cards near the view, and scrolling brings later ones', async ({ page }) => {
    await storeDownloads(page, 10_000);
    const list = page.getByRole('list', { name: 'دانلودهای من' });
    await expect(list.getByRole('heading', { name: 'رود خاموش 0', exact: true })).toBeVisible();
    expect(await page.locator('article').count()).toBeLessThan(100);

    await page
      .locator('[data-list="downloads"]')
      .evaluate((scroller) => scroller.scrollTo({ top: scroller.scrollHeight }));
    await expect(list.getByRole('button', { name: 'پخش آفلاین رود خاموش 9999' })).toBeVisible();
    expect(await page.locator('article').count()).toBeLessThan(100);
    await expect(list.getByRole('listitem').last()).toHaveAttribute('aria-posinset', '10000');
  });

  test('a few stored items are all built, as a list of that many', async ({ page }) => {
    await storeDownloads(page, 12);
    const list = page.getByRole('list', { name: 'دانلودهای من' });
    await expect(list.getByRole('listitem')).toHaveCount(12);
    await expect(page.locator('article')).toHaveCount(12);
    await expect(list.getByRole('listitem').first()).toHaveAttribute('aria-setsize', '12');
  });
});
