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
  // The saved progress a reopened screen resumes from is still being read.
  resumeLoading: boolean;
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
    reads.externalLoading ||
    reads.resumeLoading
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

// Progress reaches storage this often while the position moves, so that a page that crashes or
// hangs loses only the last few seconds.
export const PROGRESS_SAVE_INTERVAL_MS = 5_000;

// A title watched to within this many seconds of its end starts over rather than resuming there.
const FINISHED_WITHIN_SECONDS = 10;

// Where a reopened screen starts its media: the saved position of this very title, season and
// episode, or null to start at the beginning (nothing saved, another episode saved, nothing played,
// or the end nearly reached).
export function resumePosition(
  entries: readonly LocalProgressEntry[],
  slug: string,
  season: number,
  episode: number,
): number | null {
  const entry = entries.find((candidate) => candidate.slug === slug);
  if (!entry) return null;
  const sameNumber = (stored: number | undefined, route: number) =>
    Number.isFinite(route) ? stored === route : stored === undefined;
  if (!sameNumber(entry.season, season) || !sameNumber(entry.episode, episode)) return null;
  if (!(entry.position > 0)) return null;
  if (entry.duration > 0 && entry.position >= entry.duration - FINISHED_WITHIN_SECONDS) return null;
  return entry.position;
}
