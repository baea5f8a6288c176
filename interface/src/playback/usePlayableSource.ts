import { useEffect, useEffectEvent, useMemo, useState } from 'react';
import {
  createStallClock,
  describeMediaError,
  FRESH_RECOVERY,
  nextRecovery,
  type PlaybackSample,
  type RecoveryEvent,
  type RecoveryState,
} from './playbackRecovery';
import { sourceKey, type PlayerSource } from './playerSource';
import type { BufferGate } from './seekQueue';
import { useCompatibleSource, type PositionRecord, type SourceOrigin } from './useCompatibleSource';

export interface PlayableOptions {
  origin?: SourceOrigin;
  // Media fetched over the network; a stall while the network is down is waited out.
  networked: boolean;
  // The player's element, looked at for stalls and for its error.
  video: () => HTMLVideoElement | null;
}

export interface PlayableSource {
  source: PlayerSource | null;
  gate: BufferGate | null;
  // The rebuild did not help: the screen shows its unplayable message.
  failed: boolean;
  // Why the last failure came, for the tests and the soak to read.
  failure: string | null;
  rebuilds: number;
  // The player reported an error.
  mediaFailed(): void;
}

const STALL_CHECK_MS = 1000;

// A player that recovers: the candidate goes through the remux adapter (inside the host) and, when
// the adapter or the media element fails or playback stalls, is rebuilt once at the position
// reached before the failure is shown (the rules are in playbackRecovery).
export function usePlayableSource(
  candidate: PlayerSource | null,
  positionRecord: PositionRecord,
  { origin = 'service', networked, video }: PlayableOptions,
): PlayableSource {
  const key = sourceKey(candidate);
  const [recovery, setRecovery] = useState<{ key: string; state: RecoveryState }>({ key, state: FRESH_RECOVERY });
  const state = recovery.key === key ? recovery.state : FRESH_RECOVERY;

  const record = (event: RecoveryEvent) =>
    setRecovery((previous) => {
      const before = previous.key === key ? previous.state : FRESH_RECOVERY;
      const after = nextRecovery(before, event);
      return after === before && previous.key === key ? previous : { key, state: after };
    });
  const fail = (reason: string) => {
    const position = positionRecord.current.position;
    console.warn(`Playback failed at ${position.toFixed(1)} s: ${reason}`);
    record({ kind: 'failure', reason, position });
  };

  const { resumeAt, rebuilds } = state;
  const rebuilt = useMemo(
    () =>
      candidate !== null && resumeAt !== null ? { ...candidate, startAt: resumeAt, rebuild: rebuilds } : candidate,
    // Followed by value, as the adapter follows it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [key, resumeAt, rebuilds],
  );
  const compatible = useCompatibleSource(rebuilt, positionRecord, origin, fail);
  const playing = compatible.source !== null && !state.failed;
  const playingKey = sourceKey(compatible.source);
  const look = useEffectEvent((stalled: (sample: PlaybackSample) => boolean) => {
    const media = video();
    if (!media?.currentSrc) return;
    const position = media.currentTime;
    record({ kind: 'progress', position });
    const online = !networked || navigator.onLine;
    if (stalled({ position, duration: media.duration, paused: media.paused, online })) {
      fail(`stalled at ${position.toFixed(1)} s (ready state ${media.readyState})`);
    }
  });

  useEffect(() => {
    if (!playing) return undefined;
    const stalled = createStallClock(() => performance.now());
    const timer = setInterval(() => look(stalled), STALL_CHECK_MS);
    return () => clearInterval(timer);
  }, [playing, playingKey]);

  return {
    source: compatible.source,
    gate: compatible.gate,
    failed: state.failed,
    failure: state.failure,
    rebuilds: state.rebuilds,
    mediaFailed: () => fail(describeMediaError(video()?.error ?? null)),
  };
}
