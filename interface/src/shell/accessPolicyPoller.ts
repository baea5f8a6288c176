import { focusManager, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { ACCESS_POLICY_KEY } from '../client/accessPolicy';
import { CURRENT_SUBSCRIPTION_KEY } from '../client/subscription';

export const ACCESS_POLICY_POLL_MS = 15_000;

// Keeps the access policy fresh; it draws nothing and shows no error (the next tick retries).
export function useAccessPolicyPoller(getAccessPolicy: () => Promise<unknown>): void {
  const queryClient = useQueryClient();
  useQuery({
    queryKey: ACCESS_POLICY_KEY,
    queryFn: getAccessPolicy,
    staleTime: 0,
    refetchInterval: ACCESS_POLICY_POLL_MS,
    refetchOnReconnect: true,
  });

  useEffect(() => {
    const onVisibility = () => {
      if (document.visibilityState === 'visible') {
        focusManager.setFocused(true);
        void queryClient.invalidateQueries({ queryKey: ACCESS_POLICY_KEY });
        void queryClient.invalidateQueries({ queryKey: CURRENT_SUBSCRIPTION_KEY });
      } else {
        focusManager.setFocused(false);
      }
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => document.removeEventListener('visibilitychange', onVisibility);
  }, [queryClient]);
}
