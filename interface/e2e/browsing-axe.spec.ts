import AxeBuilder from '@axe-core/playwright';
import { expect, test } from './fixtures';
import { answerWith, clearFaults, envelope } from './support/catalog';

// The browsing screens with their data drawn, not only their status views.
const pages = [
  { path: '/', ready: 'آخرین سریال‌ها' },
  { path: '/title/homecoming', ready: 'فصل‌ها و قسمت‌ها' },
  { path: '/title/the-ninth-winter', ready: 'بازیگران' },
  { path: '/collection/axe', ready: 'فهرست' },
];

test.describe('browsing screens', () => {
  test.afterEach(async ({ page }) => {
    await clearFaults(page);
  });

  for (const { path, ready } of pages) {
    test(`axe finds no serious or critical violation on ${path}`, async ({ page }) => {
      await answerWith(
        page,
        'collections/axe',
        envelope({
          id: 'axe',
          name: 'فهرست',
          items: [
            { id: '1', title: 'با پوستر', type: 'movie', slug: 'the-ninth-winter', note: 'یادداشت', poster_url: null },
            { id: '2', title: 'بدون نشانی', type: 'series' },
          ],
        }),
      );
      await page.goto(path);
      await expect(page.getByRole('heading', { name: ready, exact: true })).toBeVisible();
      const results = await new AxeBuilder({ page }).analyze();
      const grave = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
      expect(grave.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
    });
  }
});
