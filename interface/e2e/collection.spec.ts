import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { answerWith, clearFaults, envelope, readData, signInThroughApi } from './support/catalog';
import { devapiOrigin, SEED, signInThroughScreen } from './support/session';

interface RawCollection {
  id: string;
  name: string;
  items: { title: string; slug: string | null; note: string | null; poster_url: string | null }[];
}

// Outside the host a reload forgets the session, so the devapi replays this user's own
// collection records to the page through its control surface.
async function seedCollections(page: Page): Promise<RawCollection[]> {
  const token = await signInThroughApi(page, SEED.user.email, SEED.user.password);
  return readData<RawCollection[]>(page, 'collections', token);
}

const row = (page: Page, title: string) => page.getByRole('listitem').filter({ hasText: title }).getByRole('button');

test.describe('collection page', () => {
  test.afterEach(async ({ page }) => {
    await clearFaults(page);
  });

  test('lists its rows with poster, kind and note; a row opens its title, one without a slug does not', async ({
    page,
  }) => {
    const [watchlist] = await seedCollections(page);
    if (!watchlist) throw new Error('the seed has no collection');
    const [withNote, withoutNote, , withoutSlug] = watchlist.items;
    await answerWith(page, `collections/${watchlist.id}`, envelope(watchlist));

    await page.goto(`/collection/${watchlist.id}`);
    await expect(page.getByRole('heading', { name: watchlist.name, exact: true })).toBeVisible();
    await expect(page.getByRole('listitem')).toHaveCount(watchlist.items.length);
    await expect(row(page, withNote?.title ?? '')).toHaveText(`${withNote?.title}فیلم${withNote?.note}`);
    await expect(row(page, withoutNote?.title ?? '')).toHaveText(`${withoutNote?.title}سریال`);
    await expect(row(page, withoutSlug?.title ?? '').locator('img')).toHaveCount(0);
    await expect(row(page, withoutSlug?.title ?? '')).toBeDisabled();
    await expect(row(page, withNote?.title ?? '').locator('img')).toHaveAttribute('src', withNote?.poster_url ?? '');

    await row(page, withNote?.title ?? '').click();
    await expect(page).toHaveURL(new RegExp(`/title/${withNote?.slug}$`));
    await page.getByRole('button', { name: 'بازگشت' }).click();
    await expect(page).toHaveURL(new RegExp(`/collection/${watchlist.id}$`));
    await page.getByRole('button', { name: 'بازگشت' }).click();
    await expect(page).toHaveURL(/\/$/);
  });

  test('an empty collection shows its name and the empty line; an unknown kind is shown as sent', async ({ page }) => {
    const empty = (await seedCollections(page)).find((collection) => collection.items.length === 0);
    if (!empty) throw new Error('the seed has no empty collection');
    await answerWith(page, `collections/${empty.id}`, envelope(empty));
    await page.goto(`/collection/${empty.id}`);
    await expect(page.getByRole('heading', { name: empty.name, exact: true })).toBeVisible();
    await expect(page.getByText('این لیست هنوز خالی است.', { exact: true })).toBeVisible();

    await answerWith(
      page,
      'collections/odd',
      envelope({
        id: 'odd',
        name: 'عجیب',
        items: [
          { id: 1, title: 'آینده', type: 'podcast', slug: 'x' },
          { id: 2, title: 'بی‌نوع', poster_url: `${devapiOrigin()}/images/no-such-poster.png` },
        ],
      }),
    );
    await page.goto('/collection/odd');
    await expect(row(page, 'آینده')).toHaveText('آیندهpodcast');
    await expect(row(page, 'بی‌نوع')).toHaveText('بی‌نوع');
    // A poster that fails to load leaves the plain fill.
    await expect(row(page, 'بی‌نوع').locator('img')).toHaveCount(0);
  });

  test('signed out, the read fails under the header "لیست من" with a retry', async ({ page }) => {
    await page.goto('/collection/1');
    await expect(page.getByRole('heading', { name: 'لیست من', exact: true })).toBeVisible();
    await expect(page.getByText('برای ادامه وارد حساب کاربری شوید.', { exact: true })).toBeVisible({ timeout: 20_000 });
    await expect(page.getByRole('button', { name: 'تلاش دوباره' })).toBeVisible();
    await expect(page.getByRole('heading', { name: 'لیست من', exact: true })).toBeVisible();
  });

  test('from Home a signed-in user reaches a collection through the profile, opens a title and comes back', async ({
    page,
  }) => {
    const [watchlist] = await seedCollections(page);
    await page.goto('/login');
    await signInThroughScreen(page, SEED.user.email, SEED.user.password);
    await expect(page).toHaveURL(/\/$/);
    await page.getByRole('link', { name: 'پروفایل', exact: true }).click();
    await page.getByRole('link', { name: new RegExp(`^${watchlist?.name}`) }).click();
    await expect(page).toHaveURL(new RegExp(`/collection/${watchlist?.id}$`));
    // The page's own authenticated read, not a replayed answer.
    await expect(page.getByRole('heading', { name: watchlist?.name, exact: true })).toBeVisible();
    const first = watchlist?.items[0];
    await row(page, first?.title ?? '').click();
    await expect(page).toHaveURL(new RegExp(`/title/${first?.slug}$`));
    await page.getByRole('button', { name: 'بازگشت' }).click();
    await page.getByRole('button', { name: 'بازگشت' }).click();
    await expect(page).toHaveURL(/\/profile$/);
  });
});
