import { useEffect, useEffectEvent, useState } from 'react';
import { findHostBridge } from '../client/hostBridge';
import { describeFailure } from './playbackRecovery';
import { sourceKey, type PlayerSource } from './playerSource';
import type { BufferGate } from './seekQueue';

type DesktopMediaModule = typeof import('./desktopMedia');

export interface CompatibleSource {
  source: PlayerSource | null;
  error: boolean;
  // Why the adapter gave up, when it did.
  failure: string | null;
  // The adapter's source buffer, when it feeds one, for the player to seek around its updates.
  gate: BufferGate | null;
}

// The watch screen's position record, read once per pass of the adapter.
export interface PositionRecord {
  readonly current: { readonly position: number };
}

let pending: Promise<DesktopMediaModule> | null = null;

// The remux adapter and its media kit are a chunk of their own, fetched on first use inside the
// host; a failed fetch is forgotten so that the next candidate tries again.
function loadDesktopMedia(): Promise<DesktopMediaModule> {
  pending ??= import('./desktopMedia').catch((error: unknown) => {
    pending = null;
    throw error;
  });
  return pending;
}

// A file of the service, or a finished download that the host serves from its own scheme.
export type SourceOrigin = 'service' | 'download';

const WAITING: CompatibleSource = { source: null, error: false, failure: null, gate: null };

// Inside the desktop host every candidate passes through the remux adapter, which hands back either
// the same address or a media-source address (always the latter for a download); elsewhere the
// candidate goes to the player as it is. `onFailure` hears once of each adapter that gives up.
export function useCompatibleSource(
  candidate: PlayerSource | null,
  positionRecord: PositionRecord,
  origin: SourceOrigin = 'service',
  onFailure?: (reason: string) => void,
): CompatibleSource {
  const inHost = findHostBridge() !== null;
  const key = sourceKey(candidate);
  const [answer, setAnswer] = useState<{ key: string; result: CompatibleSource } | null>(null);
  const failed = useEffectEvent((reason: string) => onFailure?.(reason));

  useEffect(() => {
    if (!inHost || !candidate?.uri) return;
    let current = true;
    let dispose: (() => void) | null = null;
    const settle = (result: CompatibleSource) => {
      if (current) setAnswer({ key, result });
    };
    // The adapter may call back more than once for one failure; the first is the one told.
    const fail = (error: unknown) => {
      if (!current) return;
      const reason = describeFailure(error);
      settle({ source: null, error: true, failure: reason, gate: null });
      current = false;
      failed(reason);
    };
    loadDesktopMedia().then(({ createDesktopMedia, createLocalMedia }) => {
      if (!current) return;
      const getPosition = () => positionRecord.current.position;
      const onSource = (address: string, gate?: BufferGate) =>
        settle({ source: { ...candidate, uri: address }, error: false, failure: null, gate: gate ?? null });
      dispose =
        origin === 'download'
          ? createLocalMedia(candidate.uri, getPosition, onSource, fail, candidate.startAt)
          : createDesktopMedia(candidate.uri, getPosition, onSource, fail, candidate.headers, candidate.startAt);
    }, fail);
    return () => {
      current = false;
      dispose?.();
    };
    // The candidate is followed by value: a new object with the same source keeps its adapter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [inHost, key, positionRecord, origin]);

  if (!inHost) return { source: candidate, error: false, failure: null, gate: null };
  return answer?.key === key ? answer.result : WAITING;
}
