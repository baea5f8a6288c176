import type { Page } from '@playwright/test';

export const devapiOrigin = () => process.env.CINAVO_E2E_DEVAPI ?? '';

export const SEED = {
  user: { email: 'user@cinavo.test', password: 'cinavo-user-1' },
  vip: { email: 'vip@cinavo.test', password: 'cinavo-vip-1' },
  admin: { email: 'admin@cinavo.test', password: 'cinavo-admin-1' },
} as const;

let accounts = 0;

// A fresh address per call, so suites can register without meeting an earlier run's accounts.
export function newAccountEmail(): string {
  accounts += 1;
  return `e2e-${Date.now()}-${accounts}@cinavo.test`;
}

export async function devControl(page: Page, path: string, data: unknown): Promise<void> {
  const response = await page.request.post(`${devapiOrigin()}/__dev/${path}`, { data });
  if (!response.ok()) throw new Error(`devapi control ${path} answered ${response.status()}`);
}

export async function signInThroughScreen(page: Page, email: string, password: string): Promise<void> {
  await page.getByLabel('ایمیل', { exact: true }).fill(email);
  await page.getByLabel('رمز عبور', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'ورود', exact: true }).click();
}
