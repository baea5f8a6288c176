import { isNumber, isRecord } from './recordChecks';
import { SUBSCRIPTION_TEXTS } from './subscriptionTexts';
import { apiRequest } from './transport';

export const subscriptionPlanKeys = {
  plans: () => ['subscription-plans'] as const,
};

export interface SubscriptionPlan {
  id: string;
  name: string;
  durationMonths: number;
  priceIrr: number;
  priceUsdCents: number;
  isActive: boolean;
}

// payping takes rials; heleket and nowpayments take cryptocurrency.
export type GatewayDriver = 'payping' | 'heleket' | 'nowpayments';

export interface PaymentGateway {
  driver: GatewayDriver;
  name: string;
}

export interface SubscriptionPlans {
  plans: SubscriptionPlan[];
  gateways: PaymentGateway[];
}

const DRIVERS: readonly unknown[] = ['payping', 'heleket', 'nowpayments'];

function readPlan(raw: unknown): SubscriptionPlan {
  if (
    !isRecord(raw) ||
    typeof raw.id !== 'string' ||
    typeof raw.name !== 'string' ||
    !isNumber(raw.duration_months) ||
    !isNumber(raw.price_irr) ||
    !isNumber(raw.price_usd_cents) ||
    typeof raw.is_active !== 'boolean'
  ) {
    throw new Error(SUBSCRIPTION_TEXTS.invalidPlan);
  }
  return {
    id: raw.id,
    name: raw.name,
    durationMonths: raw.duration_months,
    priceIrr: raw.price_irr,
    priceUsdCents: raw.price_usd_cents,
    isActive: raw.is_active,
  };
}

function readGateway(raw: unknown): PaymentGateway | null {
  if (!isRecord(raw) || !DRIVERS.includes(raw.driver) || typeof raw.name !== 'string') return null;
  return { driver: raw.driver as GatewayDriver, name: raw.name };
}

export function readSubscriptionPlans(payload: unknown): SubscriptionPlans {
  if (!isRecord(payload) || !Array.isArray(payload.plans) || !Array.isArray(payload.gateways)) {
    throw new Error(SUBSCRIPTION_TEXTS.invalidPlanList);
  }
  return {
    plans: payload.plans.map(readPlan),
    // A gateway this client cannot name or pay through is left out, not fatal.
    gateways: payload.gateways.map(readGateway).filter((gateway) => gateway !== null),
  };
}

export async function getSubscriptionPlans(): Promise<SubscriptionPlans> {
  const { data } = await apiRequest('subscription-plans');
  return readSubscriptionPlans(data);
}
