import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { answerWith, clearFaults, envelope, readData, signInThroughApi } from './support/catalog';
import { devControl, SEED, signInThroughScreen } from './support/session';

interface RawTitle {
  slug: string;
  title: string;
  persian_title: string | null;
  original_title: string | null;
  release_date: string | null;
  imdb_rating: number | null;
  duration_minutes: number | null;
  genres: { name: string }[];
  actors: { name: string }[];
  downloads: { season?: number; episodes?: { episode: number }[] }[];
}

const BACK = 'بازگشت';
const HEART = 'علاقه‌مندی';

const heading = (page: Page, name: string) => page.getByRole('heading', { name, exact: true });

test.describe('title page', () => {
  test.afterEach(async ({ page }) => {
    await clearFaults(page);
  });

  test('a film shows its names, facts, play button, synopsis, genres and actors', async ({ page }) => {
    const film = await readData<RawTitle>(page, 'movies/the-ninth-winter');
    await page.goto('/title/the-ninth-winter');
    await expect(heading(page, film.persian_title ?? '')).toBeVisible();
    await expect(page.getByText(film.original_title ?? '', { exact: true })).toBeVisible();
    await expect(
      page.getByText(`${film.release_date?.slice(0, 4)} · IMDb ${film.imdb_rating} · ${film.duration_minutes} دقیقه`, {
        exact: true,
      }),
    ).toBeVisible();
    await expect(heading(page, 'فصل‌ها و قسمت‌ها')).toHaveCount(0);
    await expect(heading(page, 'ژانرها')).toBeVisible();
    await expect(page.getByText(film.genres.map((genre) => genre.name).join('، '), { exact: true })).toBeVisible();
    await expect(heading(page, 'بازیگران')).toBeVisible();
    await expect(page.getByText(film.actors.map((actor) => actor.name).join('، '), { exact: true })).toBeVisible();

    await page.getByRole('button', { name: 'تماشا', exact: true }).click();
    await expect(page).toHaveURL(/\/watch\/the-ninth-winter$/);
    await page.getByRole('button', { name: BACK, exact: true }).click();
    await expect(page).toHaveURL(/\/title\/the-ninth-winter$/);
    await page.getByRole('button', { name: BACK }).click();
    await expect(page).toHaveURL(/\/$/);
  });

  test('a series shows its seasons and episodes, and an episode opens the player at it', async ({ page }) => {
    const series = await readData<RawTitle>(page, 'movies/homecoming');
    await page.goto('/title/homecoming');
    await expect(heading(page, 'فصل‌ها و قسمت‌ها')).toBeVisible();
    await expect(page.getByRole('button', { name: 'تماشا', exact: true })).toHaveCount(0);
    for (const season of series.downloads) {
      await expect(page.getByText(`فصل ${season.season}`, { exact: true })).toBeVisible();
    }
    const episodes = series.downloads.flatMap((season) => season.episodes ?? []);
    await expect(page.getByRole('button', { name: /^پخش قسمت \d+$/ })).toHaveCount(episodes.length);
    await expect(page.getByRole('button', { name: /^پخش قسمت \d+$/ }).first()).toHaveText('قسمت 1');

    const secondSeason = series.downloads[1];
    const lastEpisode = secondSeason?.episodes?.at(-1)?.episode ?? 0;
    const firstSeasonCount = series.downloads[0]?.episodes?.length ?? 0;
    await page
      .getByRole('button', { name: /^پخش قسمت \d+$/ })
      .nth(firstSeasonCount + (secondSeason?.episodes?.length ?? 0) - 1)
      .click();
    await expect(page).toHaveURL(
      new RegExp(`/watch/homecoming\\?season=${secondSeason?.season}&episode=${lastEpisode}$`),
    );
  });

  test('the edge cases: no files, no genres, no actors, no duration', async ({ page }) => {
    await answerWith(
      page,
      'movies/edge-film',
      envelope({
        slug: 'edge-film',
        type: 'movie',
        title: 'Edge',
        persian_title: '',
        release_date: '2010-07-16',
        imdb_rating: 8,
        overview: '',
        downloads: [],
      }),
    );
    await page.goto('/title/edge-film');
    await expect(heading(page, 'Edge')).toBeVisible();
    await expect(page.getByText('2010 · IMDb 8', { exact: true })).toBeVisible();
    await expect(page.getByText('خلاصه‌ای ثبت نشده است.', { exact: true })).toBeVisible();
    await expect(page.getByRole('button', { name: 'تماشا', exact: true })).toHaveCount(0);
    await expect(page.getByRole('button', { name: HEART })).toBeVisible();
    await expect(page.getByText('—', { exact: true })).toBeVisible();
    await expect(heading(page, 'بازیگران')).toHaveCount(0);
  });

  test('the heart sends a signed-out user to sign in, and after signing in it follows the service', async ({
    page,
  }) => {
    const favourites = async () => {
      const token = await signInThroughApi(page, SEED.user.email, SEED.user.password);
      return (await readData<{ slug: string }[]>(page, 'favorites', token)).map((title) => title.slug);
    };
    // A seed favourite of this user.
    expect(await favourites()).toContain('last-train-to-tabriz');

    await page.goto('/title/last-train-to-tabriz');
    const heart = page.getByRole('button', { name: HEART });
    await expect(heart).toHaveAttribute('aria-pressed', 'false');
    await heart.click();
    await expect(page).toHaveURL(/\/login$/);
    await signInThroughScreen(page, SEED.user.email, SEED.user.password);
    // Back on the page beneath, whose favourite entry loads as soon as someone is signed in.
    await expect(page).toHaveURL(/\/title\/last-train-to-tabriz$/);
    await expect(heart).toHaveAttribute('aria-pressed', 'true');

    const removal = page.waitForResponse(
      (r) => r.url().endsWith('/favorites/last-train-to-tabriz') && r.request().method() === 'DELETE',
    );
    await heart.click();
    await removal;
    await expect(heart).toHaveAttribute('aria-pressed', 'false');
    expect(await favourites()).not.toContain('last-train-to-tabriz');

    const addition = page.waitForResponse(
      (r) => r.url().endsWith('/favorites/last-train-to-tabriz') && r.request().method() === 'POST',
    );
    await heart.click();
    await addition;
    await expect(heart).toHaveAttribute('aria-pressed', 'true');
    expect(await favourites()).toContain('last-train-to-tabriz');

    // A refused write leaves the heart as it was.
    await devControl(page, 'faults', {
      path: '/api/v1/favorites/last-train-to-tabriz',
      status: 500,
      json: { success: false, data: null, meta: null, errors: null, message: 'خطا' },
    });
    const refused = page.waitForResponse(
      (r) => r.url().endsWith('/favorites/last-train-to-tabriz') && r.request().method() === 'DELETE',
    );
    await heart.click();
    expect((await refused).status()).toBe(500);
    await expect(heart).toHaveAttribute('aria-pressed', 'true');
  });

  test('a back button stands over the loading and the error views', async ({ page }) => {
    await devControl(page, 'faults', { path: '/api/v1/movies/slow-title', delay_ms: 3000 });
    await page.goto('/title/slow-title');
    await expect(page.getByRole('progressbar')).toBeVisible();
    await page.getByRole('button', { name: BACK }).click();
    await expect(page).toHaveURL(/\/$/);

    await page.goto('/title/no-such-title');
    // Three attempts, 1 s and 2 s apart, before the service's own message shows.
    await expect(page.getByText('عنوان پیدا نشد.', { exact: true })).toBeVisible({ timeout: 20_000 });
    await expect(page.getByRole('button', { name: 'تلاش دوباره' })).toBeVisible();
    await page.getByRole('button', { name: BACK }).click();
    await expect(page).toHaveURL(/\/$/);
  });
});
