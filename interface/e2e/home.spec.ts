import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { answerWith, clearFaults, envelope, readData } from './support/catalog';
import { devControl } from './support/session';

interface RawTitle {
  slug: string;
  title: string;
  persian_title: string | null;
  type: string;
  backdrop_url: string | null;
}
interface RawSlide {
  banner_url: string | null;
  movie: RawTitle;
}

const FILMS = 'آخرین فیلم‌ها';
const SERIES = 'آخرین سریال‌ها';

const rail = (page: Page, heading: string) => page.getByRole('region', { name: heading });
const cards = (page: Page, heading: string) => rail(page, heading).getByRole('link');

test.describe('home screen', () => {
  test.afterEach(async ({ page }) => {
    await clearFaults(page);
  });

  test('shows the brand, the first slide and the newest titles by kind; a rail with no items is absent', async ({
    page,
  }) => {
    const newest = await readData<RawTitle[]>(page, 'movies?sort=-published_at&per_page=12');
    const films = newest.filter((title) => title.type === 'movie');
    const series = newest.filter((title) => title.type === 'series');
    expect(films.length).toBeGreaterThan(0);
    expect(series.length).toBeGreaterThan(0);
    const [first] = await readData<RawSlide[]>(page, 'homepage-slides');

    await page.goto('/');
    await expect(page.getByRole('heading', { name: 'سیناوو', exact: true })).toBeVisible();
    await expect(page.getByRole('img', { name: 'لوگوی سیناوو' })).toBeVisible();
    const featured = page.getByRole('link', { name: `مشاهده ${first?.movie.persian_title}`, exact: true });
    await expect(featured).toBeVisible();
    await expect(featured).toContainText('پیشنهاد ویژه');
    await expect(featured).toContainText('مشاهده و پخش');
    await expect(featured.locator('img')).toHaveAttribute('src', first?.banner_url ?? '');

    for (const [heading, titles] of [
      [FILMS, films],
      [SERIES, series],
    ] as const) {
      await expect(cards(page, heading)).toHaveCount(titles.length);
      const labels = await cards(page, heading).evaluateAll((links) =>
        links.map((link) => link.getAttribute('aria-label')),
      );
      expect(labels).toEqual(titles.map((title) => `مشاهده ${title.title}`));
    }

    // A catalogue of series alone draws no films rail, not even its heading.
    await answerWith(page, 'movies', envelope(series, {}));
    await page.reload();
    await expect(cards(page, SERIES)).toHaveCount(series.length);
    await expect(page.getByRole('heading', { name: FILMS })).toHaveCount(0);
  });

  test('shows both rails from the right, with cards sized by the window', async ({ page }) => {
    const films = await readData<RawTitle[]>(page, 'movies?type=movie&per_page=4');
    const series = await readData<RawTitle[]>(page, 'movies?type=series&per_page=8');
    await answerWith(page, 'movies', envelope([series[0], films[0], ...films.slice(1), ...series.slice(1)], {}));

    await page.goto('/');
    await expect(cards(page, FILMS)).toHaveCount(4);
    await expect(cards(page, SERIES)).toHaveCount(8);
    const films0 = await cards(page, FILMS).nth(0).boundingBox();
    const films1 = await cards(page, FILMS).nth(1).boundingBox();
    const scroller = await cards(page, FILMS).nth(0).locator('..').boundingBox();
    expect(films0?.width).toBe(146);
    // The first card stands at the right edge, 16 in, the next one 12 to its left.
    expect((scroller?.x ?? 0) + (scroller?.width ?? 0) - ((films0?.x ?? 0) + (films0?.width ?? 0))).toBeCloseTo(16, 0);
    expect((films0?.x ?? 0) - ((films1?.x ?? 0) + (films1?.width ?? 0))).toBeCloseTo(12, 0);
    // The films rail comes first.
    const filmsTop = (await rail(page, FILMS).boundingBox())?.y ?? 0;
    const seriesTop = (await rail(page, SERIES).boundingBox())?.y ?? 0;
    expect(filmsTop).toBeLessThan(seriesTop);

    // A window 300 wide holds exactly two cards of 128.
    await page.setViewportSize({ width: 300, height: 700 });
    await expect.poll(async () => (await cards(page, SERIES).nth(0).boundingBox())?.width).toBe(128);
  });

  test('a first slide without a banner shows its title backdrop; without slides the block is absent', async ({
    page,
  }) => {
    const slides = await readData<RawSlide[]>(page, 'homepage-slides');
    const noBanner = slides.find((slide) => slide.banner_url === null);
    expect(noBanner?.movie.backdrop_url).toBeTruthy();
    await answerWith(page, 'homepage-slides', envelope([noBanner]));
    await page.goto('/');
    const featured = page.getByRole('link', { name: `مشاهده ${noBanner?.movie.persian_title}`, exact: true });
    await expect(featured.locator('img')).toHaveAttribute('src', noBanner?.movie.backdrop_url ?? '');

    await answerWith(page, 'homepage-slides', envelope([]));
    await page.reload();
    await expect(rail(page, SERIES)).toBeVisible();
    await expect(page.getByText('پیشنهاد ویژه')).toHaveCount(0);
  });

  test('failing slides never hold the page back', async ({ page }) => {
    await devControl(page, 'faults', { path: '/api/v1/homepage-slides', status: 500 });
    await page.goto('/');
    await expect(rail(page, SERIES)).toBeVisible();
    await expect(page.getByText('پیشنهاد ویژه')).toHaveCount(0);
  });

  test('a failed catalogue shows the error with its message, and the retry brings the page', async ({ page }) => {
    await answerWith(page, 'movies', {
      success: false,
      data: null,
      meta: null,
      errors: null,
      message: 'سرویس در دسترس نیست.',
    });
    await page.goto('/');
    await expect(page.getByRole('progressbar', { name: 'در حال بارگذاری…' })).toBeVisible();
    // Three attempts, 1 s and 2 s apart, before the error shows.
    await expect(page.getByText('ارتباط برقرار نشد')).toBeVisible({ timeout: 20_000 });
    await expect(page.getByText('سرویس در دسترس نیست.')).toBeVisible();
    await clearFaults(page);
    await page.getByRole('button', { name: 'تلاش دوباره' }).click();
    await expect(rail(page, SERIES)).toBeVisible();
  });

  test('a poster opens its title page, and back returns to Home as it was', async ({ page }) => {
    await page.goto('/');
    const second = cards(page, SERIES).nth(1);
    const label = await second.getAttribute('aria-label');
    await page
      .getByRole('heading', { name: 'سیناوو', exact: true })
      .evaluate((node) => node.setAttribute('data-kept', 'yes'));
    await second.click();
    await expect(page).toHaveURL(/\/title\/[^/]+$/);
    await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
    await page.getByRole('button', { name: 'بازگشت' }).click();
    await expect(page).toHaveURL(/\/$/);
    await expect(page.getByRole('heading', { name: 'سیناوو', exact: true })).toHaveAttribute('data-kept', 'yes');
    await expect(cards(page, SERIES).nth(1)).toHaveAttribute('aria-label', label ?? '');

    await page
      .getByRole('link', { name: /^مشاهده / })
      .first()
      .click();
    await expect(page).toHaveURL(/\/title\/[^/]+$/);
  });

  test('posters come from the web view image cache on a later visit', async ({ page }) => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    const fromNetwork: string[] = [];
    const servedFromCache = new Set<string>();
    cdp.on('Network.requestServedFromCache', ({ requestId }) => servedFromCache.add(requestId));
    cdp.on('Network.responseReceived', ({ requestId, response }) => {
      if (response.url.includes('/images/') && !response.fromDiskCache && !servedFromCache.has(requestId)) {
        fromNetwork.push(response.url);
      }
    });
    const posters = page.locator('section img');
    // Cards far out of view load lazily, so only the posters in view are compared.
    const loaded = () =>
      posters.evaluateAll((images) =>
        (images as HTMLImageElement[]).filter((image) => image.naturalWidth > 0).map((image) => image.src),
      );

    await page.goto('/');
    await expect.poll(async () => (await loaded()).length).toBeGreaterThanOrEqual(6);
    const shown = await loaded();
    expect(fromNetwork).toEqual(expect.arrayContaining(shown));

    fromNetwork.length = 0;
    await page.goto('about:blank');
    await page.goto('/');
    await expect.poll(loaded).toEqual(expect.arrayContaining(shown));
    expect(fromNetwork.filter((url) => shown.includes(url))).toEqual([]);
  });
});
