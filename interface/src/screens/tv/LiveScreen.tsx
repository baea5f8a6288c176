import { useQuery, useQueryClient, type InfiniteData, type QueryClient } from '@tanstack/react-query';
import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { getLiveChannel, liveKeys, liveStreamAddress, type LiveChannel, type LiveChannelPage } from '../../client/live';
import { lockPlaybackOrientation, restoreAppOrientation } from '../../playback/orientation';
import { PlayerView } from '../../playback/PlayerView';
import { useOverlayVisibility } from '../../playback/useOverlayVisibility';
import { BackButton } from '../../shell/BackButton';
import { useRouteParams } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { ErrorState, LoadingState, StatusScreen } from '../../shell/StatusStates';
import { colors, fonts, isTvApp, radius } from '../../shell/theme';
import { streamChipLabel } from '../television/televisionRules';
import { LIVE_PLAYER_TEXTS } from '../television/texts';

const BACK_PLACEMENT: CSSProperties = { position: 'absolute', top: 48, right: 16, zIndex: 2 };

// Loading and failures: the shared block, with the way back above it.
function StatusView({ children }: { children: ReactNode }) {
  return (
    <StatusScreen back={<BackButton fill="rgba(0,0,0,0.65)" placement={BACK_PLACEMENT} />}>{children}</StatusScreen>
  );
}

interface LivePlayerProps {
  channel: LiveChannel;
  selected: number;
  onSelect: (index: number) => void;
}

function LivePlayer({ channel, selected, onSelect }: LivePlayerProps) {
  const stream = channel.streams[selected];
  // Shown on entering; a pointer press anywhere shows it again, and it hides 3.5 s after the last
  // press or loss of focus unless one of its controls holds the keyboard focus.
  const [visible, overlay] = useOverlayVisibility();
  // A stream that fails is put away with its player, and a retry or another stream makes a new one.
  const [failed, setFailed] = useState(false);
  // Made afresh on every draw: the player view keeps its player while the value stays the same.
  const source = stream === undefined ? null : { uri: liveStreamAddress(stream), contentType: 'hls' as const };
  // The television build keeps its controls in place for the remote's focus, only see-through; a
  // failure keeps them in sight, with the way back and the other streams.
  const shown = visible || isTvApp || failed;
  const choose = (index: number) => {
    setFailed(false);
    onSelect(index);
  };

  return (
    <div
      onPointerDownCapture={() => overlay.show(false)}
      style={{ position: 'relative', width: '100%', height: '100%', background: '#000' }}
    >
      {failed ? (
        // An alert: the stream fails while nobody acts, and a screen reader should say so.
        <div role="alert" style={{ height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
          <ErrorState message={LIVE_PLAYER_TEXTS.unavailable} onRetry={() => setFailed(false)} />
        </div>
      ) : (
        <PlayerView
          source={source}
          fullScreenControl
          onStatusChange={(status) => {
            if (status === 'error') setFailed(true);
          }}
        />
      )}
      {shown ? (
        <div
          onFocus={() => overlay.hold()}
          onBlur={() => overlay.scheduleHide()}
          style={{ opacity: visible || failed ? 1 : 0, transition: 'opacity 150ms' }}
        >
          <BackButton fill="rgba(0,0,0,0.65)" placement={BACK_PLACEMENT} />
          <section
            style={{
              position: 'absolute',
              left: 16,
              right: 16,
              bottom: 30,
              padding: 16,
              borderRadius: radius.control,
              background: 'rgba(6,8,16,.78)',
              display: 'flex',
              flexDirection: 'column',
              gap: 12,
            }}
          >
            <h1
              dir="auto"
              style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: 18, textAlign: 'right' }}
            >
              {channel.name}
            </h1>
            <p style={{ margin: 0, color: '#fca5a5', fontFamily: fonts.bold, textAlign: 'right' }}>
              {LIVE_PLAYER_TEXTS.liveNow}
            </p>
            {channel.streams.length > 1 ? (
              <div role="group" style={{ display: 'flex', flexWrap: 'wrap', gap: 12 }}>
                {channel.streams.map((candidate, index) => (
                  <Pressable
                    key={candidate.id}
                    aria-pressed={index === selected}
                    onPress={() => choose(index)}
                    style={{
                      minHeight: 40,
                      padding: '0 14px',
                      borderRadius: radius.pill,
                      border: `1px solid ${index === selected ? colors.brand : colors.border}`,
                      background: index === selected ? colors.brand : colors.surface,
                      color: colors.text,
                      fontFamily: fonts.semiBold,
                    }}
                  >
                    {streamChipLabel(candidate, index)}
                  </Pressable>
                ))}
              </div>
            ) : null}
          </section>
        </div>
      ) : null}
    </div>
  );
}

// The channel as a loaded page of the television tab holds it, with the time that page was read.
function listedChannel(client: QueryClient, slug: string): { channel: LiveChannel; readAt: number } | undefined {
  for (const [key, data] of client.getQueriesData<InfiniteData<LiveChannelPage>>({
    queryKey: liveKeys.channels(undefined, '').slice(0, 1),
  })) {
    const channel = data?.pages.flatMap((page) => page.items).find((item) => item.slug === slug);
    if (channel) return { channel, readAt: client.getQueryState(key)?.dataUpdatedAt ?? 0 };
  }
  return undefined;
}

export default function LiveScreen() {
  const slug = useRouteParams().slug ?? '';
  const client = useQueryClient();
  const channel = useQuery({
    queryKey: liveKeys.channel(slug),
    queryFn: () => getLiveChannel(slug),
    enabled: slug !== '',
    // A channel opened from the grid starts at once from the record its page brought, and is read
    // again only when that page is no longer fresh.
    initialData: () => listedChannel(client, slug)?.channel,
    initialDataUpdatedAt: () => listedChannel(client, slug)?.readAt,
  });
  // The service's first stream, whatever it marks as primary.
  const [selected, setSelected] = useState(0);

  useEffect(() => {
    lockPlaybackOrientation();
    return restoreAppOrientation;
  }, []);

  if (slug !== '' && channel.isPending) {
    return (
      <StatusView>
        <LoadingState label={LIVE_PLAYER_TEXTS.preparing} />
      </StatusView>
    );
  }
  if (channel.isError) {
    return (
      <StatusView>
        <ErrorState message={channel.error.message} onRetry={() => void channel.refetch()} />
      </StatusView>
    );
  }
  if (!channel.data || channel.data.streams[selected] === undefined) {
    return (
      <StatusView>
        <ErrorState message={LIVE_PLAYER_TEXTS.noStream} />
      </StatusView>
    );
  }
  return (
    <Screen>
      <LivePlayer channel={channel.data} selected={selected} onSelect={setSelected} />
    </Screen>
  );
}
