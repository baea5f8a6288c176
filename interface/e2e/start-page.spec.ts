import { expect, test } from './fixtures';

test('the start page opens with the app title and a Persian, right-to-left document', async ({ page }) => {
  await page.goto('/');
  await expect(page).toHaveTitle('سیناوو');
  await expect(page.locator('html')).toHaveAttribute('lang', 'fa');
  await expect(page.locator('html')).toHaveAttribute('dir', 'rtl');
});
