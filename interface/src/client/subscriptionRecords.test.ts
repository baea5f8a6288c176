import { describe, expect, it } from 'vitest';
import { bypassesSubscription, canPlayCatalog } from './accessPolicy';
import { mapCurrentSubscription } from './subscription';
import { readStartedPayment, readSubscriptionPayment } from './subscriptionPayments';
import { readSubscriptionPlans } from './subscriptionPlans';
import { readSubscriptionPurchases } from './subscriptionPurchases';
import {
  SAMPLE_PAYMENT as payment,
  SAMPLE_PLAN as plan,
  SAMPLE_PURCHASE as purchase,
} from './testing/subscriptionSamples';

function without<T extends object>(record: T, member: keyof T): Partial<T> {
  return Object.fromEntries(Object.entries(record).filter(([name]) => name !== member)) as Partial<T>;
}

const LIST = 'فهرست پلن‌ها و درگاه‌های پرداخت معتبر نیست.';
const PLAN = 'اطلاعات پلن اشتراک معتبر نیست.';
const ADDRESS = 'آدرس درگاه پرداخت معتبر نیست.';
const PAYMENT = 'اطلاعات پرداخت اشتراک معتبر نیست.';
const PURCHASES = 'فهرست سابقه خرید اشتراک معتبر نیست.';
const PURCHASE = 'اطلاعات سابقه خرید اشتراک معتبر نیست.';

describe('plans', () => {
  it('keeps every plan and drops gateways it cannot use, in order', () => {
    const read = readSubscriptionPlans({
      plans: [plan, { ...plan, id: '5', is_active: false }],
      gateways: [
        { driver: 'zarinpal', name: 'x' },
        { driver: 'heleket', name: 'هلکت' },
        'payping',
        { driver: 'payping' },
        { driver: 'nowpayments', name: 'نوپیمنتس' },
      ],
    });
    expect(read.plans.map((p) => [p.id, p.isActive])).toEqual([
      ['1', true],
      ['5', false],
    ]);
    expect(read.plans[0]).toEqual({
      id: '1',
      name: 'یک‌ماهه',
      durationMonths: 1,
      priceIrr: 1_990_000,
      priceUsdCents: 499,
      isActive: true,
    });
    expect(read.gateways).toEqual([
      { driver: 'heleket', name: 'هلکت' },
      { driver: 'nowpayments', name: 'نوپیمنتس' },
    ]);
  });

  it.each<[string, unknown, string]>([
    ['a payload that is a list', [], LIST],
    ['no gateways list', { plans: [] }, LIST],
    ['plans as an object', { plans: {}, gateways: [] }, LIST],
    ['a plan without is_active', { plans: [without(plan, 'is_active')], gateways: [] }, PLAN],
    ['a numeric plan id', { plans: [{ ...plan, id: 1 }], gateways: [] }, PLAN],
    ['a price as text', { plans: [{ ...plan, price_irr: '1990000' }], gateways: [] }, PLAN],
    ['a null plan', { plans: [null], gateways: [] }, PLAN],
  ])('fails on %s', (_case, payload, message) => {
    expect(() => readSubscriptionPlans(payload)).toThrow(message);
  });
});

describe('payments', () => {
  it('accepts a gateway address in https of any case and null dollar cents', () => {
    expect(readStartedPayment({ redirect_url: 'HTTPS://pay.example/1', payment }).payment).toEqual({
      id: '9',
      planName: 'یک‌ماهه',
      durationMonths: 1,
      amountIrr: 1_990_000,
      amountUsdCents: null,
      currency: 'IRR',
      status: 'pending',
      referenceId: null,
      paidAt: null,
    });
    const paid = readSubscriptionPayment({ ...payment, status: 'paid', reference_id: 5, paid_at: 'x' });
    expect([paid.referenceId, paid.paidAt]).toEqual([null, 'x']);
  });

  it.each<[string, unknown, string]>([
    ['an http gateway address', { redirect_url: 'http://pay.example/1', payment }, ADDRESS],
    ['no gateway address', { payment }, ADDRESS],
    ['an address that only contains https://', { redirect_url: ' https://x', payment }, ADDRESS],
    [
      'a payment without amount_usd_cents',
      { redirect_url: 'https://x', payment: without(payment, 'amount_usd_cents') },
      PAYMENT,
    ],
    ['an unknown status', { redirect_url: 'https://x', payment: { ...payment, status: 'refunded' } }, PAYMENT],
    ['an unknown currency', { redirect_url: 'https://x', payment: { ...payment, currency: 'EUR' } }, PAYMENT],
    ['no payment', { redirect_url: 'https://x' }, PAYMENT],
  ])('fails a start with %s', (_case, payload, message) => {
    expect(() => readStartedPayment(payload)).toThrow(message);
  });
});

describe('purchases', () => {
  it('reads the gateway name and keeps a null dollar amount', () => {
    expect(readSubscriptionPurchases([purchase])[0]).toMatchObject({
      gatewayName: 'پی‌پینگ',
      amountUsdCents: null,
      referenceId: 'CNV-1',
      endsAt: '2026-12-31T10:00:00Z',
    });
  });

  it('reads a page larger than the 20 asked for up to those 20, checking only them', () => {
    const sent = [...Array.from({ length: 20 }, (_, index) => ({ ...purchase, id: String(index) })), null];
    expect(readSubscriptionPurchases(sent).map((item) => item.id)).toEqual(
      Array.from({ length: 20 }, (_, index) => String(index)),
    );
  });

  it.each<[string, unknown, string]>([
    ['an object payload', { data: [purchase] }, PURCHASES],
    ['a gateway given as text', [{ ...purchase, gateway: 'payping' }], PURCHASE],
    ['a gateway without a name', [{ ...purchase, gateway: { driver: 'payping' } }], PURCHASE],
    ['a missing end date', [purchase, without(purchase, 'ends_at')], PURCHASE],
    ['missing dollar cents', [without(purchase, 'amount_usd_cents')], PURCHASE],
  ])('fails on %s', (_case, payload, message) => {
    expect(() => readSubscriptionPurchases(payload)).toThrow(message);
  });
});

describe('current subscription', () => {
  it.each<[string, unknown, object]>([
    [
      'an active one',
      { is_active: true, remaining_days: 12, starts_at: 'a', ends_at: 'b' },
      { isActive: true, remainingDays: 12 },
    ],
    ['no remaining_days', { is_active: true }, { remainingDays: 0, startsAt: null, endsAt: null }],
    ['is_active as text', { is_active: 'true', remaining_days: 3 }, { isActive: false }],
    [
      'an expired one with its end',
      { is_active: false, remaining_days: 0, ends_at: 'b' },
      { isActive: false, endsAt: 'b' },
    ],
  ])('maps %s', (_case, raw, expected) => {
    expect(mapCurrentSubscription(raw)).toMatchObject(expected);
  });
});

describe('canPlayCatalog', () => {
  it.each<[boolean, boolean, string | null, boolean, boolean]>([
    [false, true, 'admin', true, false],
    [true, true, 'user', false, true],
    [true, false, 'admin', false, true],
    [true, false, 'vip', false, true],
    [true, false, 'VIP', false, false],
    [true, false, null, true, true],
    [true, false, 'user', false, false],
  ])('token %s, free %s, role %s, active %s → %s', (token, free, role, active, allowed) => {
    expect(canPlayCatalog(token, free, role, active)).toBe(allowed);
  });

  it('lets exactly admin and vip bypass the subscription', () => {
    expect(['admin', 'vip', 'Admin', 'user', '', undefined].map(bypassesSubscription)).toEqual([
      true,
      true,
      false,
      false,
      false,
      false,
    ]);
  });
});
