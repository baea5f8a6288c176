import type { Page } from '@playwright/test';
import { devapiOrigin, devControl } from './session';

export const api = (path: string) => `${devapiOrigin()}/api/v1/${path}`;

export async function readData<T>(page: Page, path: string, token?: string): Promise<T> {
  const response = await page.request.get(api(path), token ? { headers: { Authorization: `Bearer ${token}` } } : {});
  if (!response.ok()) throw new Error(`${path} answered ${response.status()}`);
  return ((await response.json()) as { data: T }).data;
}

export async function signInThroughApi(page: Page, email: string, password: string): Promise<string> {
  const response = await page.request.post(api('auth/token'), { data: { email, password, device_name: 'e2e' } });
  if (!response.ok()) throw new Error(`sign-in answered ${response.status()}`);
  return ((await response.json()) as { data: { access_token: string } }).data.access_token;
}

// The devapi answers the path with this body instead, whoever asks.
export async function answerWith(page: Page, path: string, body: unknown): Promise<void> {
  await devControl(page, 'faults', { path: `/api/v1/${path}`, json: body });
}

export function envelope(data: unknown, meta: unknown = null): Record<string, unknown> {
  return { success: true, data, meta, errors: null };
}

export async function clearFaults(page: Page): Promise<void> {
  await page.request.delete(`${devapiOrigin()}/__dev/faults`);
}
