import type { LocalProgressEntry } from '../../playback/localProgress';

// What the screen knows about its reads; "needs subscription" means a token, free access off and a
// role that does not bypass.
export interface WatchReads {
  titleLoading: boolean;
  titleFailed: boolean;
  accountReady: boolean;
  policyLoading: boolean;
  policyFailed: boolean;
  tokenLoading: boolean;
  hasToken: boolean;
  needsSubscription: boolean;
  subscriptionLoading: boolean;
  subscriptionFailed: boolean;
  mayPlay: boolean;
  externalLoading: boolean;
  externalFailed: boolean;
  hasOptions: boolean;
}

export type WatchView =
  | 'loading'
  | 'title-failed'
  | 'policy-failed'
  | 'sign-in'
  | 'subscription-failed'
  | 'subscribe'
  | 'external-failed'
  | 'no-source'
  | 'player';

// Exactly one view, the first whose condition holds.
export function watchView(reads: WatchReads): WatchView {
  if (
    reads.titleLoading ||
    !reads.accountReady ||
    reads.policyLoading ||
    reads.tokenLoading ||
    (reads.needsSubscription && reads.subscriptionLoading) ||
    reads.externalLoading
  ) {
    return 'loading';
  }
  if (reads.titleFailed) return 'title-failed';
  if (reads.policyFailed) return 'policy-failed';
  if (!reads.hasToken) return 'sign-in';
  if (reads.needsSubscription && reads.subscriptionFailed) return 'subscription-failed';
  if (!reads.mayPlay) return 'subscribe';
  if (reads.externalFailed) return 'external-failed';
  if (!reads.hasOptions) return 'no-source';
  return 'player';
}

export interface ProgressRecord {
  position: number;
  duration: number;
}

// Season and episode are stored only when the route gave them as numbers.
export function progressEntry(
  slug: string,
  titleName: string | undefined,
  record: ProgressRecord,
  season: number,
  episode: number,
  savedAt: Date,
): LocalProgressEntry {
  return {
    slug,
    title: titleName ?? slug,
    position: record.position,
    duration: record.duration,
    updatedAt: savedAt.toISOString(),
    ...(Number.isFinite(season) ? { season } : {}),
    ...(Number.isFinite(episode) ? { episode } : {}),
  };
}
