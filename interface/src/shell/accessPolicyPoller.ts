import { focusManager, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { accessPolicyKeys } from '../client/accessPolicy';
import { subscriptionKeys } from '../client/subscription';

export const ACCESS_POLICY_POLL_MS = 15_000;

// Keeps the access policy fresh; it draws nothing and shows no error (the next tick retries).
export function useAccessPolicyPoller(getAccessPolicy: () => Promise<unknown>): void {
  const queryClient = useQueryClient();
  useQuery({
    queryKey: accessPolicyKeys.policy(),
    queryFn: getAccessPolicy,
    staleTime: 0,
    refetchInterval: ACCESS_POLICY_POLL_MS,
    refetchOnReconnect: true,
  });

  // The cache is focused exactly while the window is visible (queryClient binds the two). Coming
  // back reads both records again at once, the subscription even while it is still fresh.
  useEffect(
    () =>
      focusManager.subscribe((focused) => {
        if (!focused) return;
        void queryClient.invalidateQueries({ queryKey: accessPolicyKeys.policy() });
        void queryClient.invalidateQueries({ queryKey: subscriptionKeys.current() });
      }),
    [queryClient],
  );
}
