import AxeBuilder from '@axe-core/playwright';
import { expect, test } from './fixtures';

for (const { path, ready } of [
  { path: '/login', ready: 'ورود به سیناوو' },
  { path: '/profile', ready: 'حساب سیناوو' },
  { path: '/subscription', ready: 'مدت اشتراک' },
  { path: '/subscription/result', ready: 'برای دریافت نتیجه پرداخت وارد حساب خود شوید.' },
]) {
  test(`axe finds no serious or critical violation on ${path}`, async ({ page }) => {
    await page.goto(path);
    await expect(page.getByText(ready, { exact: true })).toBeVisible();
    const results = await new AxeBuilder({ page }).analyze();
    const grave = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    expect(grave.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
  });
}
