import { isCurrency, isNumber, isRecord, hasCentsMember, textOrNull, type Currency } from './recordChecks';
import type { GatewayDriver } from './subscriptionPlans';
import { SUBSCRIPTION_TEXTS } from './subscriptionTexts';
import { encodedSegment } from './pathSegments';
import { apiRequest } from './transport';

// The gateway sends the user back here; the desktop host catches the navigation (see paymentWindow).
export const MOBILE_PAYMENT_RETURN_URL = 'cinavo://subscription/result';

export const subscriptionPaymentKeys = {
  payment: (id: string) => ['subscription-payment', id] as const,
};

export type PaymentStatus = 'pending' | 'paid' | 'failed';

export interface SubscriptionPayment {
  id: string;
  planName: string;
  durationMonths: number;
  amountIrr: number;
  amountUsdCents: number | null;
  currency: Currency;
  status: PaymentStatus;
  referenceId: string | null;
  paidAt: string | null;
}

export interface StartedPayment {
  payment: SubscriptionPayment;
  redirectUrl: string;
}

const STATUSES: readonly unknown[] = ['pending', 'paid', 'failed'];

export function readSubscriptionPayment(raw: unknown): SubscriptionPayment {
  if (
    !isRecord(raw) ||
    typeof raw.id !== 'string' ||
    typeof raw.plan_name !== 'string' ||
    !isNumber(raw.duration_months) ||
    !isNumber(raw.amount_irr) ||
    !hasCentsMember(raw) ||
    !isCurrency(raw.currency) ||
    !STATUSES.includes(raw.status)
  ) {
    throw new Error(SUBSCRIPTION_TEXTS.invalidPayment);
  }
  return {
    id: raw.id,
    planName: raw.plan_name,
    durationMonths: raw.duration_months,
    amountIrr: raw.amount_irr,
    amountUsdCents: raw.amount_usd_cents as number | null,
    currency: raw.currency,
    status: raw.status as PaymentStatus,
    referenceId: textOrNull(raw.reference_id),
    paidAt: textOrNull(raw.paid_at),
  };
}

export function readStartedPayment(payload: unknown): StartedPayment {
  if (!isRecord(payload) || typeof payload.redirect_url !== 'string' || !/^https:\/\//i.test(payload.redirect_url)) {
    throw new Error(SUBSCRIPTION_TEXTS.invalidGatewayAddress);
  }
  return { payment: readSubscriptionPayment(payload.payment), redirectUrl: payload.redirect_url };
}

export async function startSubscriptionPayment(planId: string, gateway: GatewayDriver): Promise<StartedPayment> {
  const { data } = await apiRequest('subscription-payments', {
    method: 'POST',
    authenticated: true,
    body: JSON.stringify({ plan_id: planId, gateway, return_url: MOBILE_PAYMENT_RETURN_URL }),
  });
  return readStartedPayment(data);
}

export async function getSubscriptionPayment(id: string): Promise<SubscriptionPayment> {
  const { data } = await apiRequest(`subscription-payments/${encodedSegment(id)}`, { authenticated: true });
  return readSubscriptionPayment(data);
}
