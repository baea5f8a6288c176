// When a player is given up on: a failure (the remux adapter's, the media element's, or a stall)
// first rebuilds the source once at the position reached; a failure after that shows the
// unplayable message. Playback that goes on well past the rebuild earns another, so a film hit by
// two passing faults an hour apart plays on, while a file that fails where it stands does not loop.
export const RECOVERY = {
  // Playing, with the network up, and the position has not moved for this long.
  stallLimitMs: 10_000,
  // How far past the rebuild playback must get before a later failure may rebuild again.
  renewAfterSeconds: 30,
  // A position this close to the media's end is its end, where a player that stands still is done.
  endMarginSeconds: 1,
} as const;

export interface RecoveryState {
  rebuilds: number;
  // Where the last rebuild started playback again; null before any.
  resumeAt: number | null;
  // A rebuild was made and playback has not yet earned another.
  spent: boolean;
  failed: boolean;
  // The last failure's reason, for the tests and the soak to read.
  failure: string | null;
}

export type RecoveryEvent =
  { kind: 'failure'; reason: string; position: number } | { kind: 'progress'; position: number };

export const FRESH_RECOVERY: RecoveryState = {
  rebuilds: 0,
  resumeAt: null,
  spent: false,
  failed: false,
  failure: null,
};

export function nextRecovery(state: RecoveryState, event: RecoveryEvent): RecoveryState {
  if (state.failed) return state;
  if (event.kind === 'progress') {
    const renewed =
      state.spent && state.resumeAt !== null && event.position >= state.resumeAt + RECOVERY.renewAfterSeconds;
    return renewed ? { ...state, spent: false } : state;
  }
  if (state.spent) return { ...state, failed: true, failure: event.reason };
  return { ...state, rebuilds: state.rebuilds + 1, resumeAt: event.position, spent: true, failure: event.reason };
}

export interface PlaybackSample {
  position: number;
  duration: number;
  paused: boolean;
  // The network is up (always true for a file on disk).
  online: boolean;
}

// True when the sample stands where a stall is possible: playing, online, and not at the end.
function mayStall(sample: PlaybackSample): boolean {
  const atEnd =
    Number.isFinite(sample.duration) &&
    sample.duration > 0 &&
    sample.position >= sample.duration - RECOVERY.endMarginSeconds;
  return !sample.paused && sample.online && !atEnd;
}

// Returns the check to run on every sample: true once the position has stood still for longer
// than the limit while it could have moved; the count then starts again. `now` is in milliseconds.
export function createStallClock(now: () => number): (sample: PlaybackSample) => boolean {
  let still: { position: number; since: number } | null = null;
  return (sample) => {
    if (!mayStall(sample) || still?.position !== sample.position) {
      still = mayStall(sample) ? { position: sample.position, since: now() } : null;
      return false;
    }
    if (now() - still.since <= RECOVERY.stallLimitMs) return false;
    still = { position: sample.position, since: now() };
    return true;
  };
}

// The media element's own account of its error.
export function describeMediaError(error: Pick<MediaError, 'code' | 'message'> | null): string {
  if (!error) return 'media error';
  return error.message ? `media error ${error.code}: ${error.message}` : `media error ${error.code}`;
}

// The adapter's reason: its own reasons by name, anything else by its message.
export function describeFailure(error: unknown): string {
  if (error instanceof Error) return error.message || error.name;
  return String(error);
}
