import { withinPageSize } from './pageSize';
import { hasCentsMember, isCurrency, isNumber, isRecord, textOrNull, type Currency } from './recordChecks';
import { SUBSCRIPTION_TEXTS } from './subscriptionTexts';
import { apiRequest } from './transport';

export const subscriptionPurchaseKeys = {
  purchases: () => ['subscription-purchases'] as const,
};

export interface SubscriptionPurchase {
  id: string;
  planName: string;
  durationMonths: number;
  gatewayName: string;
  amountIrr: number;
  amountUsdCents: number | null;
  currency: Currency;
  referenceId: string | null;
  purchasedAt: string;
  startsAt: string;
  endsAt: string;
}

function readPurchase(raw: unknown): SubscriptionPurchase {
  if (
    !isRecord(raw) ||
    typeof raw.id !== 'string' ||
    typeof raw.plan_name !== 'string' ||
    !isNumber(raw.duration_months) ||
    !isRecord(raw.gateway) ||
    typeof raw.gateway.name !== 'string' ||
    !isNumber(raw.amount_irr) ||
    !hasCentsMember(raw) ||
    !isCurrency(raw.currency) ||
    typeof raw.purchased_at !== 'string' ||
    typeof raw.starts_at !== 'string' ||
    typeof raw.ends_at !== 'string'
  ) {
    throw new Error(SUBSCRIPTION_TEXTS.invalidPurchase);
  }
  return {
    id: raw.id,
    planName: raw.plan_name,
    durationMonths: raw.duration_months,
    gatewayName: raw.gateway.name,
    amountIrr: raw.amount_irr,
    amountUsdCents: raw.amount_usd_cents as number | null,
    currency: raw.currency,
    referenceId: textOrNull(raw.reference_id),
    purchasedAt: raw.purchased_at,
    startsAt: raw.starts_at,
    endsAt: raw.ends_at,
  };
}

// Only the first page: the history shows the latest 20 purchases and never pages further.
export const PURCHASES_PAGE_SIZE = 20;

export function readSubscriptionPurchases(payload: unknown): SubscriptionPurchase[] {
  if (!Array.isArray(payload)) throw new Error(SUBSCRIPTION_TEXTS.invalidPurchaseList);
  return withinPageSize(payload, PURCHASES_PAGE_SIZE).map(readPurchase);
}

export async function getSubscriptionPurchases(): Promise<SubscriptionPurchase[]> {
  const { data } = await apiRequest(`subscription-purchases?per_page=${String(PURCHASES_PAGE_SIZE)}`, {
    authenticated: true,
  });
  return readSubscriptionPurchases(data);
}
