import AxeBuilder from '@axe-core/playwright';
import type { Locator, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { clearFaults } from './support/catalog';
import { devControl, SEED, signInThroughScreen } from './support/session';

const SUBMITTED = 'نظر شما ثبت شد و پس از تأیید نمایش داده می‌شود.';

const section = (page: Page) =>
  page.locator('section').filter({ has: page.getByRole('heading', { name: 'نظر کاربران', exact: true }) });
const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });
// The innermost comment holding the text: its enclosing threads hold it too, and come first.
const commentWith = (page: Page, text: string) => section(page).locator('article').filter({ hasText: text }).last();
const repliesOf = (comment: Locator) => comment.locator(':scope > div > article');
const ownToggle = (comment: Locator) => comment.getByRole('button', { name: 'نمایش پاسخ‌ها', exact: true }).first();

test.describe('comments under the title page', () => {
  test.afterEach(async ({ page }) => {
    await clearFaults(page);
  });

  test('pages through a long discussion, veils a spoiler and opens nested replies', async ({ page }) => {
    await page.goto('/title/paper-kites');
    const comments = section(page);
    await expect(comments.getByText('تجربه‌تان از تماشای این عنوان را بنویسید.', { exact: true })).toBeVisible();
    await expect(comments.getByText('صفحه ۱ از ۳', { exact: true })).toBeVisible();
    await expect(comments.locator('article')).toHaveCount(20);
    await expect(button(page, 'قبلی')).toBeDisabled();

    // The newest comment gives the ending away, so its text waits for a press.
    const newest = comments.locator('article').first();
    await expect(newest.getByText(/^یادداشت 45:/)).toHaveCount(0);
    await newest.getByRole('button', { name: 'نمایش نظر حاوی اسپویل', exact: true }).click();
    await expect(newest.getByText(/^یادداشت 45:/)).toBeVisible();

    // 23 replies: only the first page of 20 shows. The newest of them starts a chain four deep.
    const toggle = ownToggle(newest);
    await expect(toggle).toHaveText('23 پاسخ');
    await toggle.click();
    await expect(toggle).toHaveText('بستن پاسخ‌ها');
    await expect(repliesOf(newest)).toHaveCount(20);
    const first = repliesOf(newest).first();
    await expect(first).toContainText('سطح اول');
    await expect(ownToggle(first)).toHaveText('1 پاسخ');
    await ownToggle(first).click();
    const second = repliesOf(first).first();
    await expect(second).not.toContainText('سطح دوم');
    await second.getByRole('button', { name: 'نمایش نظر حاوی اسپویل', exact: true }).click();
    await expect(second).toContainText('سطح دوم');
    await ownToggle(second).click();
    const third = repliesOf(second).first();
    await expect(third.locator('header')).toContainText('کاربر ناشناس');
    await ownToggle(third).click();
    const fourth = repliesOf(third).first();
    await expect(fourth).toContainText('سطح چهارم');
    await expect(ownToggle(fourth)).toHaveCount(0);

    await button(page, 'بعدی').click();
    await expect(comments.getByText('صفحه ۲ از ۳', { exact: true })).toBeVisible();
    await expect(comments.locator('article').nth(1)).toContainText('یادداشت 24:');
    await button(page, 'بعدی').click();
    await expect(comments.getByText('صفحه ۳ از ۳', { exact: true })).toBeVisible();
    await expect(comments.locator('article')).toHaveCount(5);
    await expect(button(page, 'بعدی')).toBeDisabled();
    await button(page, 'قبلی').click();
    await expect(comments.getByText('صفحه ۲ از ۳', { exact: true })).toBeVisible();
  });

  test('a failed list offers a retry line, and a single page has no pager', async ({ page }) => {
    await devControl(page, 'faults', {
      path: '/api/v1/movies/glass-garden/comments',
      status: 500,
      json: { success: false, data: null, meta: null, errors: null, message: 'خطای آزمایشی' },
    });
    await page.goto('/title/glass-garden');
    // Three attempts, 1 s and 2 s apart, before the failure shows.
    const retry = button(page, 'خطای آزمایشی؛ تلاش مجدد');
    await expect(retry).toBeVisible({ timeout: 20_000 });
    await clearFaults(page);
    await retry.click();
    await expect(section(page).locator('article')).toHaveCount(3);
    await expect(button(page, 'بعدی')).toHaveCount(0);
    await expect(section(page).getByText(/^صفحه /)).toHaveCount(0);
  });

  test('a signed-out reply press goes to sign in and opens no form', async ({ page }) => {
    await page.goto('/title/glass-garden');
    await expect(button(page, 'ورود برای ثبت نظر')).toHaveText('برای ارسال نظر وارد حساب شوید.');
    await expect(page.getByRole('textbox')).toHaveCount(0);
    await page.getByRole('button', { name: 'پاسخ به نظر کاربر آزمایشی', exact: true }).click();
    await expect(page).toHaveURL(/\/login$/);
    await button(page, 'بستن').click();
    await expect(page).toHaveURL(/\/title\/glass-garden$/);
    await expect(page.getByRole('textbox', { name: 'متن پاسخ' })).toHaveCount(0);
  });

  test('a signed-in user posts a comment and a reply; approved, they show after the list is read again', async ({
    page,
  }) => {
    await page.goto('/title/the-silent-river');
    await button(page, 'ورود برای ثبت نظر').click();
    await expect(page).toHaveURL(/\/login$/);
    await signInThroughScreen(page, SEED.user.email, SEED.user.password);
    await expect(page).toHaveURL(/\/title\/the-silent-river$/);

    const box = page.getByRole('textbox', { name: 'متن نظر', exact: true });
    const send = button(page, 'ارسال نظر');
    await box.fill('  خب  ');
    await expect(send).toBeDisabled();
    await box.fill('  عالی و دیدنی  ');
    await expect(send).toBeEnabled();
    await page.getByRole('switch', { name: 'ارسال ناشناس' }).click();

    const posted = page.waitForResponse(
      (r) => r.url().endsWith('/the-silent-river/comments') && r.request().method() === 'POST',
    );
    const reread = page.waitForRequest(
      (r) => r.url().includes('/the-silent-river/comments?page=1') && r.method() === 'GET',
    );
    await send.click();
    const answer = await posted;
    expect(answer.request().postDataJSON()).toEqual({ body: 'عالی و دیدنی', is_spoiler: false, is_anonymous: true });
    expect(Object.keys(answer.request().postDataJSON() as object)).toEqual(['body', 'is_spoiler', 'is_anonymous']);
    await reread;
    await expect(section(page).getByText(SUBMITTED, { exact: true })).toBeVisible();
    await expect(box).toHaveValue('');
    await expect(page.getByRole('switch', { name: 'ارسال ناشناس' })).toHaveAttribute('aria-checked', 'false');
    // Pending until a moderator approves it.
    await expect(section(page).getByText('عالی و دیدنی', { exact: true })).toHaveCount(0);
    await box.fill('a');
    await expect(section(page).getByText(SUBMITTED, { exact: true })).toHaveCount(0);
    await box.fill('');

    const { data: first } = (await answer.json()) as { data: { id: string } };
    await devControl(page, `comments/${first.id}/approve`, {});

    // A reply re-reads every page and thread of the title, so the approved comment shows too.
    const thread = commentWith(page, 'فیلم فوق‌العاده‌ای بود');
    await thread.getByRole('button', { name: 'پاسخ به نظر کاربر آزمایشی', exact: true }).click();
    const replyBox = thread.getByRole('textbox', { name: 'متن پاسخ', exact: true });
    await expect(replyBox).toHaveAttribute('placeholder', 'پاسخ خود را بنویسید…');
    await replyBox.fill('من هم با این نظر موافقم');
    await thread.getByRole('switch', { name: 'شامل اسپویل است' }).click();
    const replied = page.waitForResponse(
      (r) => r.url().endsWith('/the-silent-river/comments') && r.request().method() === 'POST',
    );
    await button(page, 'ارسال پاسخ').click();
    const replyAnswer = await replied;
    const sent = replyAnswer.request().postDataJSON() as Record<string, unknown>;
    expect(Object.keys(sent)).toEqual(['body', 'is_spoiler', 'is_anonymous', 'parent_id']);
    expect(sent).toMatchObject({ body: 'من هم با این نظر موافقم', is_spoiler: true, is_anonymous: false });
    await expect(thread.getByText(SUBMITTED, { exact: true })).toBeVisible();
    // The reply form stays open after a reply.
    await expect(replyBox).toHaveValue('');
    const approved = commentWith(page, 'عالی و دیدنی');
    await expect(approved).toBeVisible();
    await expect(approved.getByText('کاربر ناشناس', { exact: true })).toBeVisible();

    const { data: reply } = (await replyAnswer.json()) as { data: { id: string } };
    await devControl(page, `comments/${reply.id}/approve`, {});
    await page.reload();
    const reloaded = commentWith(page, 'فیلم فوق‌العاده‌ای بود');
    await expect(ownToggle(reloaded)).toHaveText('3 پاسخ');
    await ownToggle(reloaded).click();
    const newestReply = repliesOf(reloaded).first();
    await newestReply.getByRole('button', { name: 'نمایش نظر حاوی اسپویل', exact: true }).click();
    await expect(newestReply).toContainText('من هم با این نظر موافقم');
  });

  test("a refused submission shows the service's message and keeps the text", async ({ page }) => {
    // Outside the host the token lives only as long as the page, so sign in from the page itself.
    await page.goto('/title/last-train-to-tabriz');
    await button(page, 'ورود برای ثبت نظر').click();
    await signInThroughScreen(page, SEED.user.email, SEED.user.password);
    await expect(page).toHaveURL(/\/title\/last-train-to-tabriz$/);
    const box = page.getByRole('textbox', { name: 'متن نظر', exact: true });
    await box.fill('متنی که رد می‌شود');
    await page.getByRole('switch', { name: 'شامل اسپویل است' }).click();
    await devControl(page, 'faults', {
      path: '/api/v1/movies/last-train-to-tabriz/comments',
      status: 422,
      json: { success: false, data: null, meta: null, errors: null, message: 'متن نظر را وارد کنید.' },
    });
    await button(page, 'ارسال نظر').click();
    await expect(section(page).getByRole('alert')).toHaveText('متن نظر را وارد کنید.');
    await expect(box).toHaveValue('متنی که رد می‌شود');
    await expect(page.getByRole('switch', { name: 'شامل اسپویل است' })).toHaveAttribute('aria-checked', 'true');
  });

  test('axe finds no serious or critical violation in the block with its forms, veils and threads open', async ({
    page,
  }) => {
    await page.goto('/title/paper-kites');
    await button(page, 'ورود برای ثبت نظر').click();
    await signInThroughScreen(page, SEED.user.email, SEED.user.password);
    await expect(page).toHaveURL(/\/title\/paper-kites$/);
    const newest = section(page).locator('article').first();
    await ownToggle(newest).click();
    await expect(repliesOf(newest)).toHaveCount(20);
    await newest.getByRole('button', { name: 'پاسخ به نظر', exact: false }).first().click();
    await expect(page.getByRole('textbox', { name: 'متن پاسخ', exact: true })).toBeVisible();
    const results = await new AxeBuilder({ page }).analyze();
    const grave = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    expect(grave.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
  });
});
