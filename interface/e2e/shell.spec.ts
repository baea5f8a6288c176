import AxeBuilder from '@axe-core/playwright';
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

const BACK = 'بازگشت';

function tab(page: Page, label: string) {
  return page.getByRole('link', { name: label, exact: true });
}

// Marks a DOM node, so that finding the mark later proves the node was kept, not drawn anew.
async function markHeading(page: Page, label: string): Promise<void> {
  await page.getByRole('heading', { name: label }).evaluate((node) => node.setAttribute('data-kept', 'yes'));
}

test.describe('root layout', () => {
  test('switching tabs keeps each tab with its state', async ({ page }) => {
    await page.goto('/');
    await markHeading(page, 'سیناوو');
    await tab(page, 'جست‌وجو').click();
    await expect(page).toHaveURL(/\/search$/);
    await expect(page.getByRole('heading', { name: 'جست‌وجو' })).toBeVisible();
    await expect(page.getByRole('heading', { name: 'سیناوو', exact: true })).toBeHidden();
    await markHeading(page, 'جست‌وجو');
    await tab(page, 'خانه').click();
    await expect(page.getByRole('heading', { name: 'سیناوو', exact: true })).toHaveAttribute('data-kept', 'yes');
    await expect(tab(page, 'خانه')).toHaveAttribute('aria-current', 'page');
    await tab(page, 'جست‌وجو').click();
    await expect(page.getByRole('heading', { name: 'جست‌وجو' })).toHaveAttribute('data-kept', 'yes');
  });

  test('the side bar shows from 1024 pixels and the bottom bar below, without losing tab state', async ({ page }) => {
    await page.setViewportSize({ width: 1024, height: 800 });
    await page.goto('/');
    await markHeading(page, 'سیناوو');
    const bar = page.getByRole('navigation');
    await expect(bar).toHaveAttribute('data-layout', 'side');
    let box = await bar.boundingBox();
    expect(box).toMatchObject({ x: 1024 - 248, width: 248, height: 800 });

    await page.setViewportSize({ width: 1023, height: 800 });
    await expect(bar).toHaveAttribute('data-layout', 'bottom');
    box = await bar.boundingBox();
    expect(box).toMatchObject({ x: 0, y: 800 - 72, width: 1023, height: 72 });
    await expect(page.getByRole('heading', { name: 'سیناوو', exact: true })).toHaveAttribute('data-kept', 'yes');

    // The first tab sits at the right end of the bottom bar.
    const home = await tab(page, 'خانه').boundingBox();
    const profile = await tab(page, 'پروفایل').boundingBox();
    expect(home && profile && home.x > profile.x).toBe(true);
  });

  test('back from the hidden category route lands on Home', async ({ page }) => {
    await page.goto('/category/drama');
    await expect(page.locator('nav [aria-current]')).toHaveCount(0);
    await page.getByRole('button', { name: BACK }).click();
    await expect(page).toHaveURL(/\/$/);
    await expect(page.getByRole('heading', { name: 'سیناوو', exact: true })).toBeVisible();
    await expect(tab(page, 'خانه')).toHaveAttribute('aria-current', 'page');
  });

  test('a reload on a stack route reopens it above Home', async ({ page }) => {
    await page.goto('/search');
    await page.goto('/title/x');
    await expect(page.getByRole('button', { name: BACK })).toBeVisible();
    await expect(page.getByRole('navigation')).toBeHidden();
    await page.reload();
    await expect(page).toHaveURL(/\/title\/x$/);
    await expect(page.getByRole('button', { name: BACK })).toBeVisible();
    await page.getByRole('button', { name: BACK }).click();
    await expect(page).toHaveURL(/\/$/);
    await expect(page.getByRole('heading', { name: 'سیناوو', exact: true })).toBeVisible();
  });

  // Chromium names the fonts each element's own text was drawn with: every glyph here, the ZWNJ of
  // the search tab's label included, comes from the embedded cuts, none from a fallback face.
  test('text draws in the Vazirmatn cuts, all three loaded after the first frame', async ({ page }) => {
    await page.goto('/');
    await expect
      .poll(() =>
        page.evaluate(() =>
          [...document.fonts]
            .filter((face) => face.status === 'loaded')
            .map((face) => face.family)
            .sort(),
        ),
      )
      .toEqual(['Vazirmatn', 'VazirmatnBold', 'VazirmatnSemiBold']);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
    const fontsOf = async (target: ReturnType<Page['locator']>) => {
      await target.evaluate((node) => node.setAttribute('data-font-probe', ''));
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '[data-font-probe]' });
      await target.evaluate((node) => node.removeAttribute('data-font-probe'));
      const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
      return fonts.map(({ postScriptName, isCustomFont }) => ({ postScriptName, isCustomFont }));
    };
    expect(await fontsOf(page.getByRole('heading', { name: 'سیناوو', exact: true }))).toEqual([
      { postScriptName: 'Vazirmatn-Bold', isCustomFont: true },
    ]);
    expect(await fontsOf(page.getByRole('navigation').getByText('جست‌وجو', { exact: true }))).toEqual([
      { postScriptName: 'Vazirmatn-Regular', isCustomFont: true },
    ]);
  });

  test('the update strip slot stays empty on the player routes', async ({ page }) => {
    for (const path of ['/watch/x?season=1&episode=2', '/downloads/7', '/tv/one']) {
      await page.goto(path);
      await expect(page.locator('#root')).not.toBeEmpty();
      const slot = page.locator('[data-slot="update-strip"]');
      await expect(slot).toBeAttached();
      await expect(slot).toBeEmpty();
      expect((await slot.boundingBox())?.height ?? 0).toBe(0);
    }
  });

  for (const { path, width } of [
    { path: '/', width: 1280 },
    { path: '/catalog', width: 800 },
    { path: '/title/x', width: 1280 },
  ]) {
    test(`axe finds no serious or critical violation on ${path} at ${width} wide`, async ({ page }) => {
      await page.setViewportSize({ width, height: 800 });
      await page.goto(path);
      await expect(page.locator('#root')).not.toBeEmpty();
      const results = await new AxeBuilder({ page }).analyze();
      const grave = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
      expect(grave.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
    });
  }
});
