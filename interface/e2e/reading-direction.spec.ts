import type { Locator } from '@playwright/test';
import { expect, test } from './fixtures';
import { readData } from './support/catalog';

interface RawTitle {
  release_date: string | null;
  imdb_rating: number | null;
  duration_minutes: number | null;
  actors: { name: string }[];
}

async function boxOf(locator: Locator): Promise<{ x: number; right: number; y: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('not laid out');
  return { x: box.x, right: box.x + box.width, y: box.y };
}

// The pieces of a line, from the first written to the last, by where they stand.
async function piecesFromTheRight(line: Locator): Promise<boolean> {
  const pieces = await Promise.all((await line.locator('bdi').all()).map(boxOf));
  return pieces.length > 1 && pieces.every((piece, index) => index === 0 || piece.right <= (pieces[index - 1]?.x ?? 0));
}

const direction = (locator: Locator) => locator.evaluate((element) => getComputedStyle(element).direction);
const BACK = 'بازگشت';

test.describe('reading direction', () => {
  test('the document reads right to left: the side bar and a header start at the right edge', async ({ page }) => {
    await page.goto('/category/drama');
    await expect(page.locator('html')).toHaveAttribute('dir', 'rtl');
    const bar = await boxOf(page.getByRole('navigation'));
    expect(bar.right).toBe(1280);
    const back = await boxOf(page.getByRole('button', { name: BACK }));
    const heading = await boxOf(page.getByRole('heading', { level: 1 }));
    // 16 of padding inside the content beside the bar, then the back button, then the heading to its left.
    expect(back.right).toBeCloseTo(bar.x - 16, 0);
    expect(heading.right).toBeLessThan(back.x);
    expect(heading.y).toBeLessThan(back.y + 48);
  });

  test('the title page writes its facts in Persian order and floats back at the right edge', async ({ page }) => {
    const film = await readData<RawTitle>(page, 'movies/the-ninth-winter');
    expect(film.imdb_rating && film.duration_minutes && film.release_date).toBeTruthy();
    await page.goto('/title/the-ninth-winter');
    const facts = page.locator('p').filter({ hasText: `IMDb ${film.imdb_rating}` });
    await expect(facts).toBeVisible();
    // The year first at the right, then the rating, then the running time at the left end.
    await expect(facts.locator('bdi')).toHaveText([
      film.release_date?.slice(0, 4) ?? '',
      `IMDb ${film.imdb_rating}`,
      `${film.duration_minutes} دقیقه`,
    ]);
    expect(await piecesFromTheRight(facts)).toBe(true);
    await expect(facts).not.toHaveAttribute('dir', /.*/);
    expect(await direction(facts)).toBe('rtl');

    const actors = page.locator('p').filter({ hasText: film.actors[0]?.name ?? '' });
    expect(await piecesFromTheRight(actors)).toBe(true);

    const back = await boxOf(page.getByRole('button', { name: BACK }));
    expect(back.right).toBeCloseTo(1280 - 16, 0);
  });

  test('a home rail opens at its right end and brings later cards in from the left', async ({ page }) => {
    await page.goto('/');
    const rail = page.getByRole('region', { name: 'آخرین فیلم‌ها' });
    const cards = rail.getByRole('link');
    await expect(cards.first()).toBeVisible();
    const scroller = cards.first().locator('..');
    expect(await scroller.evaluate((element) => element.scrollLeft)).toBe(0);
    const first = await boxOf(cards.first());
    expect(first.right).toBeCloseTo((await boxOf(scroller)).right - 16, 0);

    const count = await cards.count();
    const last = cards.nth(count - 1);
    await expect(last).not.toBeInViewport();
    // Scrolling towards the later cards moves left, which a right-to-left scroller counts below zero.
    await scroller.evaluate((element) => element.scrollTo({ left: -element.scrollWidth }));
    await expect.poll(() => scroller.evaluate((element) => element.scrollLeft)).toBeLessThan(0);
    await expect(last).toBeInViewport();
    expect((await boxOf(last)).x).toBeCloseTo((await boxOf(scroller)).x + 16, 0);
  });

  test('Latin-only fields run left to right; other text boxes follow the page', async ({ page }) => {
    await page.goto('/login');
    const email = page.getByLabel('ایمیل', { exact: true });
    await expect(email).toHaveAttribute('dir', 'ltr');
    expect(await direction(email)).toBe('ltr');
    // Still at the right edge of its box, like every field on the screen.
    expect(await email.evaluate((element) => getComputedStyle(element).textAlign)).toBe('right');

    await page.getByRole('button', { name: 'حساب ندارید؟ ثبت‌نام کنید' }).click();
    expect(await direction(page.getByLabel('نام و نام خانوادگی', { exact: true }))).toBe('rtl');

    await page.goto('/search');
    expect(await direction(page.getByLabel('عبارت جست‌وجو'))).toBe('rtl');
  });
});
