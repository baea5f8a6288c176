import type { Page, Request } from '@playwright/test';
import { expect, test } from './fixtures';

// The categories tab and a category's paged grid against the devapi's seeded catalogue.
const HOME_LISTING = '?sort=-published_at&per_page=12';

function catalogueRequests(page: Page): URL[] {
  const seen: URL[] = [];
  page.on('request', (request: Request) => {
    const url = new URL(request.url());
    // Home stays mounted beneath every tab and reads its own listing.
    if (url.pathname.endsWith('/api/v1/movies') && url.search !== HOME_LISTING) seen.push(url);
  });
  return seen;
}

test.describe('categories', () => {
  test('a category opens its grid, pages on scroll with its own parameters, and back lands on Home', async ({
    page,
  }) => {
    const requests = catalogueRequests(page);
    await page.goto('/catalog');
    await expect(page.getByRole('heading', { name: 'دسته‌بندی‌ها', level: 1 })).toBeVisible();
    await expect(page.getByRole('heading', { name: 'دسته‌بندی‌های ویژه' })).toBeVisible();
    await expect(page.getByRole('heading', { name: 'ژانرها' })).toBeVisible();
    await expect(page.getByText('۴۴ فیلم')).toBeVisible();

    await page.getByRole('button', { name: 'تازه‌ترین فیلم‌ها، 44 فیلم', exact: true }).click();
    await expect(page).toHaveURL(/\/category\/new-movies$/);
    await expect(page.getByRole('heading', { name: 'تازه‌ترین فیلم‌ها' })).toBeVisible();
    await expect(page.getByText('فیلم‌های این دسته‌بندی')).toBeVisible();
    await expect(page.getByRole('link', { name: /^مشاهده / }).first()).toBeVisible();
    expect(requests.map((url) => url.search)).toEqual(['?type=movie&sort=-published_at&page=1']);

    // Rows are built only near the visible area, so the last card of the first page appears on scroll.
    const grid = page.locator('[data-grid="media"]');
    for (let page2 = false; !page2; page2 = requests.length > 1) {
      await grid.evaluate((element) => element.scrollBy(0, element.clientHeight));
      await page.waitForTimeout(100);
    }
    await expect.poll(() => requests.map((url) => url.searchParams.get('page'))).toEqual(['1', '2']);
    expect(requests[1]?.search).toBe('?type=movie&sort=-published_at&page=2');
    expect(await page.getByRole('link', { name: /^مشاهده / }).count()).toBeLessThan(44);

    await page.getByRole('button', { name: 'بازگشت', exact: true }).click();
    await expect(page).toHaveURL(/\/$/);
  });

  test('a category whose url names two genres and no sort sends both and the default sort', async ({ page }) => {
    const requests = catalogueRequests(page);
    await page.goto('/category/animation');
    await expect(page.getByRole('heading', { name: 'انیمیشن' })).toBeVisible();
    await expect.poll(() => requests.length).toBe(1);
    expect(requests[0]?.search).toBe(
      '?type=movie&genres%5B%5D=animation&genres%5B%5D=family&sort=-published_at&page=1',
    );
  });

  test('a next page that keeps failing turns the grid into the error view; retry reads from the first page', async ({
    page,
  }) => {
    const requests = catalogueRequests(page);
    const devapi = process.env.CINAVO_E2E_DEVAPI ?? '';
    await page.goto('/category/new-movies');
    await expect(page.getByRole('link', { name: /^مشاهده / }).first()).toBeVisible();
    const fault = await page.request.post(`${devapi}/__dev/faults`, { data: { path: '/api/v1/movies', status: 500 } });
    expect(fault.ok()).toBe(true);
    try {
      const grid = page.locator('[data-grid="media"]');
      await grid.evaluate((element) => element.scrollTo(0, element.scrollHeight));
      await expect(page.getByRole('progressbar', { name: 'در حال دریافت بیشتر…' })).toBeVisible();
      // Three attempts, as every read of the cache gets.
      await expect(page.getByRole('button', { name: 'تلاش دوباره' })).toBeVisible({ timeout: 20_000 });
      expect(requests.map((url) => url.searchParams.get('page'))).toEqual(['1', '2', '2', '2']);
    } finally {
      await page.request.delete(`${devapi}/__dev/faults`);
    }
    await page.getByRole('button', { name: 'تلاش دوباره' }).click();
    await expect(page.getByRole('link', { name: /^مشاهده / }).first()).toBeVisible();
    expect(requests.at(4)?.searchParams.get('page')).toBe('1');
  });

  test('the grid follows the window: rows resize with the cards, and a new column count starts from the first row', async ({
    page,
  }) => {
    await page.goto('/category/new-movies');
    const cards = page.getByRole('link', { name: /^مشاهده / });
    await expect(cards.first()).toBeVisible();
    const grid = page.locator('[data-grid="media"]');
    const rowStep = async () => {
      const [first, sixth] = await Promise.all([cards.nth(0).boundingBox(), cards.nth(5).boundingBox()]);
      return { width: first?.width ?? 0, step: (sixth?.y ?? 0) - (first?.y ?? 0) };
    };

    await page.setViewportSize({ width: 1100, height: 800 });
    // Five columns beside the side bar: cards (1100 − 248 − 32 − 48) / 5 wide, rows of poster, lines and padding.
    await expect.poll(async () => (await rowStep()).width).toBeCloseTo(154.4, 1);
    expect((await rowStep()).step).toBeCloseTo(154.4 * 1.5 + 80, 0);

    await grid.evaluate((element) => element.scrollTo(0, 700));
    await page.setViewportSize({ width: 900, height: 800 });
    await expect.poll(() => grid.evaluate((element) => element.scrollTop)).toBe(0);
    const [first, fifth] = await Promise.all([cards.nth(0).boundingBox(), cards.nth(4).boundingBox()]);
    // Four columns now: the fifth card opens the second row, at the left edge like the first.
    expect(fifth?.x).toBeCloseTo(first?.x ?? -1, 0);
    expect(fifth?.y).toBeGreaterThan(first?.y ?? 0);
  });

  test('a key that matches no category says so, without a retry', async ({ page }) => {
    await page.goto('/category/no-such-key');
    await expect(page.getByText('این دسته‌بندی پیدا نشد.')).toBeVisible();
    await expect(page.getByRole('button', { name: 'تلاش دوباره' })).toHaveCount(0);
  });

  test('a sections area 1402 wide gives rows of 7 cards', async ({ page }) => {
    // 1402 plus 16 of padding on each side, beside the 248-wide side bar.
    await page.setViewportSize({ width: 1402 + 32 + 248, height: 900 });
    await page.goto('/catalog');
    const genres = page.locator('section').filter({ has: page.getByRole('heading', { name: 'ژانرها' }) });
    const cards = genres.getByRole('button');
    await expect(cards).toHaveCount(9);
    const boxes = await Promise.all((await cards.all()).map((card) => card.boundingBox()));
    const firstRow = boxes.filter((box) => box && box.y === boxes[0]?.y);
    expect(firstRow).toHaveLength(7);
    expect(boxes[0]?.width).toBeCloseTo(190, 1);
    // Laid out from the right: the first card stands rightmost.
    expect(Math.max(...firstRow.map((box) => box?.x ?? 0))).toBe(boxes[0]?.x);
  });
});
