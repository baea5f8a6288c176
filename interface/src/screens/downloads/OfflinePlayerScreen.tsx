import { ArrowRight } from '@phosphor-icons/react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { hydrateDownloads } from '../../downloads/downloadManager';
import { OFFLINE_PLAYER_TEXTS } from '../../downloads/texts';
import { useDownloads } from '../../downloads/useDownloads';
import { lockPlaybackOrientation, restoreAppOrientation } from '../../playback/orientation';
import type { PlayerSource } from '../../playback/playerSource';
import { PlayerView, type PlayerHandle, type PlayerSetup } from '../../playback/PlayerView';
import { usePlayableSource } from '../../playback/usePlayableSource';
import { useOverlayVisibility } from '../../playback/useOverlayVisibility';
import { runPlaybackKey, usePlayerKeyboard } from '../../playback/usePlayerKeyboard';
import { useNavigationActions, useRouteParams } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing } from '../../shell/theme';

function useHydrated(): boolean {
  const [hydrated, setHydrated] = useState(false);
  useEffect(() => {
    let live = true;
    void hydrateDownloads().then(() => {
      if (live) setHydrated(true);
    });
    return () => {
      live = false;
    };
  }, []);
  return hydrated;
}

// The media source is fed around the playback position, so the player reports it often.
const OFFLINE_SETUP = (player: PlayerSetup) => {
  player.setTimeUpdateInterval(0.25);
  player.play();
};

function OfflinePlayer({ title, uri }: { title: string; uri: string }) {
  const { back } = useNavigationActions();
  // Shown on entering and after each touch, hidden 3.5 s after it was last shown.
  const [overlayVisible, overlay] = useOverlayVisibility();
  const candidate = useMemo<PlayerSource>(() => ({ uri, contentType: 'auto' }), [uri]);
  const position = useRef({ position: 0 });
  const player = useRef<PlayerHandle>(null);
  // The file is on disk: a stall is no matter of the network.
  const playable = usePlayableSource(candidate, position, {
    origin: 'download',
    networked: false,
    video: () => player.current?.video() ?? null,
  });
  useEffect(() => {
    lockPlaybackOrientation();
    return restoreAppOrientation;
  }, []);
  // The watch screen's playback keys; full screen stays with the video's own control.
  const root = useRef<HTMLDivElement>(null);
  // Full screen and its Escape are the native controls' own here.
  usePlayerKeyboard(root, (action) => {
    const answered = runPlaybackKey(action, player.current);
    if (answered) overlay.show(false);
    return answered;
  });
  return (
    <div
      ref={root}
      onPointerDown={() => overlay.show(false)}
      data-playback-failure={playable.failure ?? undefined}
      data-playback-rebuilds={playable.rebuilds}
      style={{ position: 'absolute', inset: 0, background: '#000' }}
    >
      <PlayerView
        ref={player}
        source={playable.source}
        bufferGate={playable.gate}
        setup={OFFLINE_SETUP}
        onTimeUpdate={(time) => (position.current.position = time)}
        onStatusChange={(status) => {
          if (status === 'error') playable.mediaFailed();
        }}
        fullScreenControl
      />
      {playable.failed ? (
        <div
          role="alert"
          style={{
            position: 'absolute',
            inset: 0,
            background: colors.background,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          <ErrorState message={OFFLINE_PLAYER_TEXTS.unplayable} />
        </div>
      ) : null}
      {overlayVisible || playable.failed ? (
        <div
          style={{
            position: 'absolute',
            top: spacing.md,
            insetInline: spacing.md,
            display: 'flex',
            alignItems: 'center',
            gap: spacing.sm,
          }}
        >
          <Pressable
            aria-label={OFFLINE_PLAYER_TEXTS.back}
            onPress={back}
            style={{
              width: 48,
              height: 48,
              flexShrink: 0,
              borderRadius: '50%',
              background: 'rgba(0,0,0,0.58)',
              color: colors.text,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            <ArrowRight size={24} aria-hidden="true" />
          </Pressable>
          <p
            dir="auto"
            style={{
              flex: 1,
              minWidth: 0,
              margin: 0,
              color: colors.text,
              fontFamily: fonts.bold,
              whiteSpace: 'nowrap',
              overflow: 'hidden',
              textOverflow: 'ellipsis',
              textAlign: 'start',
            }}
          >
            {title}
          </p>
        </div>
      ) : null}
    </div>
  );
}

export function OfflinePlayerScreen() {
  const id = useRouteParams().id ?? '';
  const hydrated = useHydrated();
  const item = useDownloads().find((entry) => entry.id === id);
  if (!hydrated) {
    return (
      <Screen>
        <LoadingState label={OFFLINE_PLAYER_TEXTS.preparing} />
      </Screen>
    );
  }
  if (item?.status !== 'completed') {
    return (
      <Screen>
        <ErrorState message={OFFLINE_PLAYER_TEXTS.notReady} />
      </Screen>
    );
  }
  return <OfflinePlayer title={item.title} uri={item.localUri} />;
}
