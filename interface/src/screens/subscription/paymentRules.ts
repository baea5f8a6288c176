import type { GatewayDriver, PaymentGateway, SubscriptionPlan } from '../../client/subscriptionPlans';
import { SUBSCRIPTION_SCREEN_TEXTS as T } from './texts';

const DOLLARS = new Intl.NumberFormat('fa-IR', { maximumFractionDigits: 2 });
const WHOLE = new Intl.NumberFormat('fa-IR', { maximumFractionDigits: 0 });

// heleket is paid in dollars; every other gateway, nowpayments included, shows tomans.
export function planPriceText(plan: SubscriptionPlan, driver: GatewayDriver | undefined): string {
  if (driver === 'heleket') return `${DOLLARS.format(plan.priceUsdCents / 100)}${T.dollars}`;
  return `${WHOLE.format(Math.round(plan.priceIrr / 10))}${T.tomans}`;
}

export function monthsText(months: number): string {
  return `${WHOLE.format(months)}${T.monthsSuffix}`;
}

export function gatewayKindText(driver: GatewayDriver): string {
  return driver === 'payping' ? T.rialGateway : T.cryptoGateway;
}

// The one last pressed while it is still listed, else the first.
export function selectedOf<T>(items: readonly T[], pressed: unknown, keyOf: (item: T) => unknown): T | undefined {
  return items.find((item) => keyOf(item) === pressed) ?? items[0];
}

export const selectedPlanOf = (plans: readonly SubscriptionPlan[], pressed: string | null) =>
  selectedOf(plans, pressed, (plan) => plan.id);

export const selectedGatewayOf = (gateways: readonly PaymentGateway[], pressed: GatewayDriver | null) =>
  selectedOf(gateways, pressed, (gateway) => gateway.driver);

// The gateway sends the user back with the payment's id; the one just created stands in for it.
export function paymentIdFromReturn(reachedUrl: string, startedId: string): string {
  let id: string | null;
  try {
    id = new URL(reachedUrl).searchParams.get('payment');
  } catch {
    id = null;
  }
  return id !== null && id !== '' ? id : startedId;
}
