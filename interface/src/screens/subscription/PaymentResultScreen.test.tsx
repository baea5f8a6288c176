import { cleanup, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startPrivateApiServer } from '../../client/testing/apiServer';
import { envelope, json, type TestServer } from '../../client/testing/testServer';

let api: TestServer;
let renderScreen: typeof import('../testing/renderScreen').renderScreen;
let PaymentResultScreen: typeof import('./PaymentResultScreen').PaymentResultScreen;
let useAuthStore: typeof import('../../shell/authStore').useAuthStore;
let createQueryClient: typeof import('../../shell/queryClient').createQueryClient;

beforeAll(async () => {
  api = await startPrivateApiServer();
  ({ renderScreen } = await import('../testing/renderScreen'));
  ({ PaymentResultScreen } = await import('./PaymentResultScreen'));
  ({ useAuthStore } = await import('../../shell/authStore'));
  ({ createQueryClient } = await import('../../shell/queryClient'));
  useAuthStore.setState({
    ready: true,
    user: { id: 1, name: 'n', email: 'e', role: 'user', emailVerifiedAt: null, createdAt: null },
  });
}, 60_000);
afterAll(() => api.close());
afterEach(() => {
  cleanup();
  api.reset();
});

const paid = {
  id: '4',
  plan_name: 'سه‌ماهه',
  duration_months: 3,
  amount_irr: 10,
  amount_usd_cents: null,
  currency: 'IRR',
  status: 'paid',
  reference_id: 'CNV-9',
  paid_at: '2026-12-01T00:00:00Z',
};

describe('payment result screen', () => {
  it('without a payment id says so and offers no retry', async () => {
    renderScreen(PaymentResultScreen);
    expect(await screen.findByText('شناسه پرداخت موجود نیست.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'تلاش دوباره' })).toBeNull();
    expect(api.requests).toHaveLength(0);
  });

  it('shows a paid payment and marks the subscription and the purchases for a fresh read', async () => {
    api.on('/api/v1/subscription-payments/4', json(200, envelope(paid)));
    const client = createQueryClient();
    client.setQueryData(['current-subscription'], { isActive: false, remainingDays: 0, startsAt: null, endsAt: null });
    client.setQueryData(['subscription-purchases'], []);
    renderScreen(PaymentResultScreen, { payment: '4' }, client);
    expect(await screen.findByText('اشتراک سه‌ماهه با موفقیت فعال شد.')).toBeTruthy();
    expect(screen.getByText('کد پیگیری: CNV-9')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'خرید مجدد اشتراک' })).toBeNull();
    expect(client.getQueryState(['current-subscription'])?.isInvalidated).toBe(true);
    expect(client.getQueryState(['subscription-purchases'])?.isInvalidated).toBe(true);
  });

  it('shows a failed read with its message and a retry', async () => {
    api.on('/api/v1/subscription-payments/5', json(200, envelope({ ...paid, status: 'refunded' })));
    renderScreen(PaymentResultScreen, { payment: '5' });
    expect(await screen.findByText('اطلاعات پرداخت اشتراک معتبر نیست.', {}, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'تلاش دوباره' })).toBeTruthy();
  });
});
