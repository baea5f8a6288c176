import { describe, expect, it } from 'vitest';
import type { GatewayDriver, SubscriptionPlan } from '../../client/subscriptionPlans';
import { monthsText, paymentIdFromReturn, planPriceText, selectedPlanOf } from './paymentRules';

const plan = (priceIrr: number, priceUsdCents: number): SubscriptionPlan => ({
  id: 'p',
  name: 'n',
  durationMonths: 3,
  priceIrr,
  priceUsdCents,
  isActive: true,
});

describe('plan price', () => {
  it.each<[number, number, GatewayDriver | undefined, string]>([
    [1_990_000, 499, 'payping', '۱۹۹٬۰۰۰ تومان'],
    [1_990_000, 499, 'heleket', '۴٫۹۹ دلار'],
    [1_990_000, 499, 'nowpayments', '۱۹۹٬۰۰۰ تومان'],
    [1_990_000, 500, 'heleket', '۵ دلار'],
    [1_990_000, 1234, 'heleket', '۱۲٫۳۴ دلار'],
    [15, 0, 'payping', '۲ تومان'],
    [14, 0, undefined, '۱ تومان'],
  ])('%i rials or %i cents through %s read %j', (irr, cents, driver, text) => {
    expect(planPriceText(plan(irr, cents), driver)).toBe(text);
  });

  it('writes the month count in Persian digits', () => {
    expect(monthsText(12)).toBe('۱۲ ماه دسترسی');
  });
});

describe('selection', () => {
  const plans = [
    { ...plan(1, 1), id: 'a' },
    { ...plan(1, 1), id: 'b' },
  ];
  it.each([
    [null, 'a'],
    ['b', 'b'],
    ['gone', 'a'],
  ])('pressed %j selects %j', (pressed, selected) => {
    expect(selectedPlanOf(plans, pressed)?.id).toBe(selected);
  });
  it('selects nothing from an empty list', () => {
    expect(selectedPlanOf([], 'a')).toBeUndefined();
  });
});

describe('payment id of the return address', () => {
  it.each([
    ['cinavo://subscription/result?payment=42', '42'],
    ['cinavo://subscription/result?x=1&payment=a%20b', 'a b'],
    ['cinavo://subscription/result', '7'],
    ['cinavo://subscription/result?payment=', '7'],
    ['not an address', '7'],
  ])('%j gives %j', (url, id) => {
    expect(paymentIdFromReturn(url, '7')).toBe(id);
  });
});
