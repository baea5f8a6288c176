import { apiRequest } from './transport';

export const accessPolicyKeys = {
  policy: () => ['access-policy'] as const,
};

export interface AccessPolicy {
  isFreeAccessEnabled: boolean;
}

export async function getAccessPolicy(): Promise<AccessPolicy> {
  const { data } = await apiRequest<{ is_free_access_enabled?: unknown } | null>('access-policy');
  return { isFreeAccessEnabled: data?.is_free_access_enabled === true };
}

// Case matters: "VIP" is an ordinary role.
export function bypassesSubscription(role: string | null | undefined): boolean {
  return role === 'admin' || role === 'vip';
}

// Free access still needs a signed-in user.
export function canPlayCatalog(
  hasToken: boolean,
  isFreeAccessEnabled: boolean,
  role: string | null | undefined,
  hasActiveSubscription: boolean,
): boolean {
  return hasToken && (isFreeAccessEnabled || bypassesSubscription(role) || hasActiveSubscription);
}
