import { useQuery } from '@tanstack/react-query';
import { accessPolicyKeys, getAccessPolicy, type AccessPolicy } from '../client/accessPolicy';
import { getCurrentSubscription, subscriptionKeys, type CurrentSubscription } from '../client/subscription';

// Readers of the keys the access-policy poller keeps fresh; they share its entries.
export function useAccessPolicy() {
  return useQuery<AccessPolicy>({ queryKey: accessPolicyKeys.policy(), queryFn: getAccessPolicy });
}

export function useCurrentSubscription(enabled: boolean) {
  return useQuery<CurrentSubscription>({
    queryKey: subscriptionKeys.current(),
    queryFn: getCurrentSubscription,
    enabled,
  });
}

// A failed read counts as free access off; a value read earlier stays good while a re-read fails.
export function isFreeAccess(policy: { data?: AccessPolicy | undefined }): boolean {
  return policy.data?.isFreeAccessEnabled === true;
}
