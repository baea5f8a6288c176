import { useQuery } from '@tanstack/react-query';
import { ACCESS_POLICY_KEY, getAccessPolicy, type AccessPolicy } from '../client/accessPolicy';
import { CURRENT_SUBSCRIPTION_KEY, getCurrentSubscription, type CurrentSubscription } from '../client/subscription';

// Readers of the keys the access-policy poller keeps fresh; they share its entries.
export function useAccessPolicy() {
  return useQuery<AccessPolicy>({ queryKey: ACCESS_POLICY_KEY, queryFn: getAccessPolicy });
}

export function useCurrentSubscription(enabled: boolean) {
  return useQuery<CurrentSubscription>({
    queryKey: CURRENT_SUBSCRIPTION_KEY,
    queryFn: getCurrentSubscription,
    enabled,
  });
}

// A failed read counts as free access off; a value read earlier stays good while a re-read fails.
export function isFreeAccess(policy: { data?: AccessPolicy | undefined }): boolean {
  return policy.data?.isFreeAccessEnabled === true;
}
