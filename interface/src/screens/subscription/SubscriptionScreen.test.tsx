import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startPrivateApiServer } from '../../client/testing/apiServer';
import { envelope, json, type TestServer } from '../../client/testing/testServer';

let api: TestServer;
let renderScreen: typeof import('../testing/renderScreen').renderScreen;
let SubscriptionScreen: typeof import('./SubscriptionScreen').SubscriptionScreen;
let createQueryClient: typeof import('../../shell/queryClient').createQueryClient;

beforeAll(async () => {
  api = await startPrivateApiServer();
  ({ renderScreen } = await import('../testing/renderScreen'));
  ({ SubscriptionScreen } = await import('./SubscriptionScreen'));
  ({ createQueryClient } = await import('../../shell/queryClient'));
}, 60_000);
afterAll(() => api.close());
afterEach(() => {
  cleanup();
  api.reset();
});

const plan = { id: '1', name: 'ماهانه', duration_months: 1, price_irr: 10, price_usd_cents: 1, is_active: true };

describe('subscription screen', () => {
  it('with free access already known, shows the notice and never asks for the plans', async () => {
    api.on('/api/v1/access-policy', json(200, envelope({ is_free_access_enabled: true })));
    const client = createQueryClient();
    client.setQueryData(['access-policy'], { isFreeAccessEnabled: true });
    renderScreen(SubscriptionScreen, {}, client);
    expect(await screen.findByText('تماشای فیلم‌ها رایگان است')).toBeTruthy();
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(api.requests.map((request) => request.path)).not.toContain('/api/v1/subscription-plans');
  });

  it('shows the empty state when every gateway was dropped', async () => {
    api.on('/api/v1/access-policy', json(200, envelope({ is_free_access_enabled: false })));
    api.on(
      '/api/v1/subscription-plans',
      json(200, envelope({ plans: [plan], gateways: [{ driver: 'zarinpal', name: 'زرین‌پال' }] })),
    );
    renderScreen(SubscriptionScreen);
    expect(await screen.findByText('در حال حاضر پلن یا درگاه فعالی برای خرید وجود ندارد.')).toBeTruthy();
  });

  it('shows a plans failure with a retry that reads them again', async () => {
    api.on('/api/v1/access-policy', json(200, envelope({ is_free_access_enabled: false })));
    api.on('/api/v1/subscription-plans', json(200, envelope({ plans: [{ ...plan, is_active: 1 }], gateways: [] })));
    renderScreen(SubscriptionScreen);
    expect(await screen.findByText('اطلاعات پلن اشتراک معتبر نیست.', {}, { timeout: 10_000 })).toBeTruthy();
    const asked = () => api.requests.filter((request) => request.path === '/api/v1/subscription-plans').length;
    expect(asked()).toBe(3);
    fireEvent.click(screen.getByRole('button', { name: 'تلاش دوباره' }));
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(asked()).toBe(4);
  });
});
