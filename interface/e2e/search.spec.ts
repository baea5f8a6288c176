import AxeBuilder from '@axe-core/playwright';
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

// The search tab against the devapi: settling, the quick term, the filter sheet and the history.
const HOME_LISTING = '?sort=-published_at&per_page=12';

function catalogueRequests(page: Page): URL[] {
  const seen: URL[] = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    // Home stays mounted beneath every tab and reads its own listing.
    if (url.pathname.endsWith('/api/v1/movies') && url.search !== HOME_LISTING) seen.push(url);
  });
  return seen;
}

const input = (page: Page) => page.getByRole('textbox', { name: 'عبارت جست‌وجو' });
const filtersButton = (page: Page) => page.getByRole('button', { name: 'نمایش فیلترهای پیشرفته جست‌وجو' });
const badge = (page: Page) => page.getByTestId('filter-badge');

test.describe('search', () => {
  test('three letters prompt for more and send nothing; four send the term with 30 per page', async ({ page }) => {
    const requests = catalogueRequests(page);
    await page.goto('/search');
    await expect(page.getByText('چه چیزی می‌خواهید تماشا کنید؟')).toBeVisible();
    await input(page).fill('abc');
    await expect(page.getByText('برای جست‌وجوی سریع بیش از سه حرف وارد کنید.')).toBeVisible();
    await page.waitForTimeout(500);
    expect(requests).toHaveLength(0);

    await input(page).fill('  Night ');
    await expect.poll(() => requests.length).toBe(1);
    expect(requests[0]?.search).toBe('?sort=-published_at&search=Night&per_page=30');
    await expect(page.getByRole('link', { name: 'مشاهده Night Shift' })).toBeVisible();

    await input(page).fill('zzzzqq');
    await expect(page.getByText('نتیجه‌ای پیدا نشد؛ عبارت دیگری امتحان کنید.')).toBeVisible();
    await page.getByRole('button', { name: 'پاک کردن عبارت جست‌وجو' }).click();
    await expect(input(page)).toHaveValue('');
    await expect(page.getByText('چه چیزی می‌خواهید تماشا کنید؟')).toBeVisible();
  });

  test('two genres and a country show the badge ۳ and go out as repeated parameters; reset clears them', async ({
    page,
  }) => {
    const requests = catalogueRequests(page);
    await page.goto('/search');
    await filtersButton(page).click();
    const sheet = page.getByRole('dialog', { name: 'فیلترهای پیشرفته' });
    const genres = sheet.getByRole('group', { name: 'ژانر' });
    await genres.getByRole('button', { name: 'درام' }).click();
    await genres.getByRole('button', { name: 'جنایی' }).click();
    await sheet.getByRole('group', { name: 'کشور سازنده' }).getByRole('button', { name: 'ایران' }).click();
    await expect(genres.getByRole('button', { name: 'درام' })).toHaveAttribute('aria-pressed', 'true');
    await expect(badge(page)).toHaveText('۳');
    await expect
      .poll(() => requests.at(-1)?.search)
      .toBe(
        '?sort=-published_at&genres%5B%5D=drama&genres%5B%5D=crime&countries%5B%5D=%D8%A7%DB%8C%D8%B1%D8%A7%D9%86&per_page=30',
      );

    await sheet.getByRole('button', { name: 'پاک کردن تمام فیلترها' }).click();
    await expect(badge(page)).toHaveCount(0);
    await expect(sheet).toBeVisible();
    await sheet.getByRole('group', { name: 'مرتب‌سازی' }).getByRole('button', { name: 'عنوان از الف تا ی' }).click();
    await expect(badge(page)).toHaveText('۱');
    await page.keyboard.press('Escape');
    await expect(sheet).toHaveCount(0);
    await expect.poll(() => requests.at(-1)?.search).toBe('?sort=title&per_page=30');
  });

  test('failed filter options show the error inside the sheet, which still resets and closes', async ({ page }) => {
    const devapi = process.env.CINAVO_E2E_DEVAPI ?? '';
    await page.goto('/search');
    const fault = await page.request.post(`${devapi}/__dev/faults`, {
      data: { path: '/api/v1/movies/filter-options', status: 500 },
    });
    expect(fault.ok()).toBe(true);
    try {
      await filtersButton(page).click();
      const sheet = page.getByRole('dialog', { name: 'فیلترهای پیشرفته' });
      await expect(sheet.getByRole('progressbar', { name: 'در حال دریافت فیلترها…' })).toBeVisible();
      await expect(sheet.getByRole('button', { name: 'تلاش دوباره' })).toBeVisible({ timeout: 20_000 });
      await expect(sheet.getByText('ارتباط برقرار نشد')).toBeVisible();
      await sheet.getByRole('button', { name: 'پاک کردن تمام فیلترها' }).click();
      await expect(badge(page)).toHaveCount(0);
      await sheet.getByRole('button', { name: 'بستن فیلترها' }).click();
      await expect(sheet).toHaveCount(0);
    } finally {
      await page.request.delete(`${devapi}/__dev/faults`);
    }
  });

  test('the year fields take digits and show the bounds of the options', async ({ page }) => {
    const requests = catalogueRequests(page);
    await page.goto('/search');
    await filtersButton(page).click();
    const from = page.getByRole('textbox', { name: 'سال ساخت از' });
    await expect(from).toHaveAttribute('placeholder', /^از \d{4}$/);
    await expect(page.getByRole('textbox', { name: 'سال ساخت تا' })).toHaveAttribute('placeholder', /^تا \d{4}$/);
    await from.fill('۱۹۹۰');
    await expect(from).toHaveValue('1990');
    await expect.poll(() => requests.at(-1)?.search).toBe('?sort=-published_at&year_from=1990&per_page=30');
    await page.getByRole('button', { name: 'نمایش نتایج فیلترشده' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(badge(page)).toHaveText('۱');
  });

  test('a submitted term joins the history, which survives a reload and searches again', async ({ page }) => {
    await page.goto('/search');
    await input(page).fill('abc');
    await input(page).press('Enter');
    await input(page).fill('Night');
    await input(page).press('Enter');
    await input(page).fill('Archive');
    await input(page).press('Enter');
    await expect(page.getByRole('link', { name: 'مشاهده The Archive' })).toBeVisible();

    await page.reload();
    await expect(page.getByRole('heading', { name: 'جست‌وجوهای اخیر' })).toBeVisible();
    const chips = page.getByRole('button', { name: /^جست‌وجوی دوباره / });
    await expect(chips).toHaveText(['Archive', 'Night']);
    await chips.filter({ hasText: 'Night' }).click();
    await expect(input(page)).toHaveValue('Night');
    await expect(page.getByRole('link', { name: 'مشاهده Night Shift' })).toBeVisible();

    await input(page).fill('');
    await expect(chips).toHaveText(['Night', 'Archive']);
    await page.getByRole('button', { name: 'پاک کردن تاریخچه جست‌وجو' }).click();
    await expect(page.getByText('چه چیزی می‌خواهید تماشا کنید؟')).toBeVisible();
    await page.reload();
    await expect(page.getByText('چه چیزی می‌خواهید تماشا کنید؟')).toBeVisible();
  });

  test('axe finds no serious or critical violation on the tab or in the open sheet', async ({ page }) => {
    await page.goto('/search');
    await input(page).fill('Night');
    await expect(page.getByRole('link', { name: 'مشاهده Night Shift' })).toBeVisible();
    await filtersButton(page).click();
    await expect(page.getByRole('group', { name: 'ژانر' })).toBeVisible();
    const results = await new AxeBuilder({ page }).analyze();
    const grave = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    expect(grave.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
  });
});
