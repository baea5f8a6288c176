import { ArrowRight } from '@phosphor-icons/react';
import { useEffect, useState } from 'react';
import { hydrateDownloads } from '../../downloads/downloadManager';
import { OFFLINE_PLAYER_TEXTS } from '../../downloads/texts';
import { useDownloads } from '../../downloads/useDownloads';
import { useNavigationActions, useRouteParams } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing } from '../../shell/theme';

const OVERLAY_HIDE_MS = 3_500;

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

// Shown on entering and after each touch, hidden 3.5 s after it was last shown.
function useOverlay(): [boolean, () => void] {
  const [touches, setTouches] = useState(0);
  const [visible, setVisible] = useState(true);
  useEffect(() => {
    const timer = setTimeout(() => setVisible(false), OVERLAY_HIDE_MS);
    return () => clearTimeout(timer);
  }, [touches]);
  return [
    visible,
    () => {
      setVisible(true);
      setTouches((count) => count + 1);
    },
  ];
}

function OfflinePlayer({ title, uri }: { title: string; uri: string }) {
  const { back } = useNavigationActions();
  const [overlayVisible, showOverlay] = useOverlay();
  return (
    <div onPointerDown={showOverlay} style={{ position: 'absolute', inset: 0, background: '#000' }}>
      <video
        src={uri}
        autoPlay
        controls
        style={{ width: '100%', height: '100%', objectFit: 'contain', display: 'block' }}
      />
      {overlayVisible ? (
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
