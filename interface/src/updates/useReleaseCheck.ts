import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { getDesktopRuntime } from './desktopRuntime';
import { getLatestAppRelease, shouldRetryReleaseCheck, updateKeys } from './githubReleases';
import type { DesktopPlatform } from './releases';

export const RELEASE_FRESH_MS = 300_000;
export const RELEASE_POLL_MS = 1_800_000;
const RELEASE_RETRY_DELAY_MS = 1000;

// Read once per run; a failed read has no data, so it counts as stale and the cache tries again
// when the window becomes visible.
export function useDesktopRuntime() {
  return useQuery({ queryKey: updateKeys.runtime(), queryFn: getDesktopRuntime, staleTime: Infinity });
}

export function useReleaseCheck(platform: DesktopPlatform) {
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: updateKeys.release(platform),
    queryFn: () => getLatestAppRelease(platform),
    staleTime: RELEASE_FRESH_MS,
    refetchInterval: RELEASE_POLL_MS,
    retry: shouldRetryReleaseCheck,
    retryDelay: RELEASE_RETRY_DELAY_MS,
  });

  // The cache only follows visibility; a window that merely regains focus is checked here, and
  // after a failure too, since only a success resets the five minutes.
  useEffect(() => {
    const key = updateKeys.release(platform);
    const recheck = () => {
      const checkedAt = queryClient.getQueryState(key)?.dataUpdatedAt ?? 0;
      if (checkedAt > 0 && Date.now() - checkedAt <= RELEASE_FRESH_MS) return;
      void queryClient.refetchQueries({ queryKey: key, exact: true }, { cancelRefetch: false });
    };
    const onVisibility = () => {
      if (document.visibilityState === 'visible') recheck();
    };
    window.addEventListener('focus', recheck);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      window.removeEventListener('focus', recheck);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [platform, queryClient]);

  return query;
}
