import { useEffect, useState } from 'react';
import { findHostBridge } from '../client/hostBridge';
import { sourceKey, type PlayerSource } from './playerSource';

type DesktopMediaModule = typeof import('./desktopMedia');

export interface CompatibleSource {
  source: PlayerSource | null;
  error: boolean;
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

const WAITING: CompatibleSource = { source: null, error: false };
const FAILED: CompatibleSource = { source: null, error: true };

// Inside the desktop host every candidate passes through the remux adapter, which hands back either
// the same address or a media-source address (always the latter for a download); elsewhere the
// candidate goes to the player as it is.
export function useCompatibleSource(
  candidate: PlayerSource | null,
  positionRecord: PositionRecord,
  origin: SourceOrigin = 'service',
): CompatibleSource {
  const inHost = findHostBridge() !== null;
  const key = sourceKey(candidate);
  const [answer, setAnswer] = useState<{ key: string; result: CompatibleSource } | null>(null);

  useEffect(() => {
    if (!inHost || !candidate?.uri) return;
    let current = true;
    let dispose: (() => void) | null = null;
    const settle = (result: CompatibleSource) => {
      if (current) setAnswer({ key, result });
    };
    loadDesktopMedia().then(
      ({ createDesktopMedia, createLocalMedia }) => {
        if (!current) return;
        const getPosition = () => positionRecord.current.position;
        const onSource = (address: string) => settle({ source: { ...candidate, uri: address }, error: false });
        const onError = () => settle(FAILED);
        dispose =
          origin === 'download'
            ? createLocalMedia(candidate.uri, getPosition, onSource, onError)
            : createDesktopMedia(candidate.uri, getPosition, onSource, onError, candidate.headers);
      },
      () => settle(FAILED),
    );
    return () => {
      current = false;
      dispose?.();
    };
    // The candidate is followed by value: a new object with the same source keeps its adapter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [inHost, key, positionRecord, origin]);

  if (!inHost) return { source: candidate, error: false };
  return answer?.key === key ? answer.result : WAITING;
}
