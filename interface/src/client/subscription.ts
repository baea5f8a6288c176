import { asRecord } from './recordChecks';
import { apiRequest } from './transport';

export const subscriptionKeys = {
  current: () => ['current-subscription'] as const,
};

export interface CurrentSubscription {
  isActive: boolean;
  remainingDays: number;
  startsAt: string | null;
  endsAt: string | null;
}

export function mapCurrentSubscription(raw: unknown): CurrentSubscription {
  const record = asRecord(raw);
  return {
    isActive: record.is_active === true,
    remainingDays: (record.remaining_days ?? 0) as number,
    startsAt: (record.starts_at ?? null) as string | null,
    endsAt: (record.ends_at ?? null) as string | null,
  };
}

export async function getCurrentSubscription(): Promise<CurrentSubscription> {
  const { data } = await apiRequest('subscription', { authenticated: true });
  return mapCurrentSubscription(data);
}
