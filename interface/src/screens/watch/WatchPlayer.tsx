import { useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent } from 'react';
import { getPlaybackSubtitle, playbackKeys, SUBTITLE_FRESH_MS } from '../../client/playback';
import type { AudioType, Title } from '../../client/titles';
import { insideHost, listenHostResize, readHostFullScreen, setHostFullScreen } from '../../playback/hostWindow';
import {
  absoluteServiceAddress,
  distinctAudioTypes,
  distinctQualities,
  episodeChips,
  indexForAudio,
  indexForQuality,
  type EpisodeChip,
  type PlaybackOption,
} from '../../playback/playbackOptions';
import { runPlaybackKey, usePlayerKeyboard } from '../../playback/usePlayerKeyboard';
import type { PlayerSource } from '../../playback/playerSource';
import type { PositionRecord } from '../../playback/useCompatibleSource';
import { usePlayableSource } from '../../playback/usePlayableSource';
import { useOverlayVisibility } from '../../playback/useOverlayVisibility';
import { PlayerView, type PlayerHandle, type PlayerSetup, type PlayerStatus } from '../../playback/PlayerView';
import { cueTextAt, effectiveSubtitle, parseWebVtt, type SubtitleChoice } from '../../playback/subtitles';
import { useNavigationActions } from '../../shell/navigator';
import { isTvApp } from '../../shell/theme';
import { LoadingLayer, SubtitleLine } from './PlayerLayers';
import { SettingsPanel } from './SettingsPanel';
import { OverlayControls } from './WatchControls';

interface WatchPlayerProps {
  slug: string;
  title: Title | undefined;
  season: number;
  episode: number;
  options: readonly PlaybackOption[];
  selected: number;
  // The candidate source; inside the host it reaches the player through the remux adapter.
  source: PlayerSource | null;
  positionRecord: PositionRecord;
  mayPlay: boolean;
  subtitleChoice: SubtitleChoice;
  onChoose: (index: number) => void;
  onSubtitleChoice: (choice: SubtitleChoice) => void;
  onPosition: (position: number) => void;
  onDuration: (duration: number) => void;
  onLeave: () => void;
}

const TIME_UPDATE_SECONDS = 0.25;

const WATCH_SETUP = (player: PlayerSetup) => {
  player.setTimeUpdateInterval(TIME_UPDATE_SECONDS);
  player.play();
};

// The host window's full-screen state: read on entering and again after every resize, since the
// window manager can change it too. Null outside the host, where the page has no window to ask.
function useHostFullScreen(host: boolean): [boolean | null, () => Promise<void>, (on: boolean) => Promise<void>] {
  const [fullScreen, setFullScreen] = useState(false);
  useEffect(() => {
    if (!host) return undefined;
    let live = true;
    const read = () => {
      readHostFullScreen().then(
        (value) => {
          if (live) setFullScreen(value);
        },
        () => undefined,
      );
    };
    read();
    const stop = listenHostResize(read);
    return () => {
      live = false;
      stop();
    };
  }, [host]);
  const set = useCallback(async (on: boolean) => {
    await setHostFullScreen(on);
    setFullScreen(on);
  }, []);
  const toggle = useCallback(async () => set(!(await readHostFullScreen())), [set]);
  return [host ? fullScreen : null, toggle, set];
}

export function WatchPlayer(props: WatchPlayerProps) {
  const { options, selected, onChoose, onSubtitleChoice } = props;
  const option = options[selected];
  const host = insideHost();
  const { replace } = useNavigationActions();
  const player = useRef<PlayerHandle>(null);
  const root = useRef<HTMLDivElement>(null);
  const [status, setStatus] = useState<PlayerStatus>('idle');
  const [panelOpen, setPanelOpen] = useState(false);
  const [line, setLine] = useState('');
  const [overlayVisible, overlay] = useOverlayVisibility();
  const [hostFullScreen, toggleHostFullScreen, setHostFullScreenOn] = useHostFullScreen(host);

  const tracks = option?.file.subtitles ?? [];
  const track = effectiveSubtitle(props.subtitleChoice, tracks);
  const subtitle = useQuery({
    queryKey: playbackKeys.subtitle(track?.id ?? '', track?.offsetMs ?? 0),
    queryFn: () => getPlaybackSubtitle(absoluteServiceAddress(track?.playbackUrl ?? ''), track?.offsetMs ?? 0),
    enabled: track !== null && props.mayPlay,
    staleTime: SUBTITLE_FRESH_MS,
  });
  const text = track === null ? undefined : subtitle.data;
  const cues = useMemo(() => (text === undefined ? [] : parseWebVtt(text)), [text]);

  const playable = usePlayableSource(props.source, props.positionRecord, {
    networked: true,
    video: () => player.current?.video() ?? null,
  });
  const error = playable.failed;
  // A player given up on while it still said it could play (a stall) shows the message too.
  const showsPicture = status === 'readyToPlay' && !error;
  const show = () => overlay.show(panelOpen);
  const closePanel = () => {
    setPanelOpen(false);
    overlay.show(false);
  };
  const openPanel = () => {
    overlay.show(true);
    setPanelOpen(true);
  };
  const pickOption = (index: number) => {
    onChoose(index);
    setLine('');
    closePanel();
  };
  const pickSubtitle = (id: string | null) => {
    onSubtitleChoice(id === null ? { kind: 'off' } : { kind: 'track', id });
    setLine('');
    closePanel();
  };
  const pickEpisode = (chip: EpisodeChip) => {
    closePanel();
    replace('watch', { slug: props.slug, season: String(chip.season), episode: String(chip.episode) });
  };
  const toggleFullScreen = () => {
    void toggleHostFullScreen().catch(() => undefined);
    show();
  };

  usePlayerKeyboard(root, (action) => {
    if (!runPlaybackKey(action, player.current)) {
      if (action.kind === 'full-screen') {
        if (host) void toggleHostFullScreen().catch(() => undefined);
        // The screen rather than the bare video goes full screen, so the subtitle line and the
        // controls come along.
        else if (document.fullscreenElement) void document.exitFullscreen().catch(() => undefined);
        else void root.current?.requestFullscreen().catch(() => undefined);
      } else if (action.kind === 'escape') {
        if (panelOpen) {
          closePanel();
          return true;
        }
        if (hostFullScreen) void setHostFullScreenOn(false).catch(() => undefined);
        else if (document.fullscreenElement) void document.exitFullscreen().catch(() => undefined);
      }
    }
    overlay.show(panelOpen);
    return true;
  });

  const onPointerDown = () => overlay.pointerDown(panelOpen);
  // Pointer moves count only inside the host; in a browser the video's own controls answer them.
  const onPointerMove = host ? (_event: PointerEvent) => overlay.pointerMove(panelOpen) : undefined;
  const controlsDrawn = overlayVisible || panelOpen || isTvApp || error;
  const episodes = props.title?.type === 'series' ? episodeChips(props.title) : null;

  return (
    <div
      ref={root}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      data-playback-failure={playable.failure ?? undefined}
      data-playback-rebuilds={playable.rebuilds}
      style={{ position: 'absolute', inset: 0, overflow: 'hidden', background: '#000000' }}
    >
      <div style={{ position: 'absolute', inset: 0, opacity: showsPicture ? 1 : 0 }}>
        <PlayerView
          ref={player}
          source={playable.source}
          bufferGate={playable.gate}
          setup={WATCH_SETUP}
          fullScreenControl={!host}
          onTimeUpdate={(time) => {
            props.onPosition(time);
            setLine(cueTextAt(cues, time));
          }}
          onSourceLoad={props.onDuration}
          onStatusChange={(next) => {
            setStatus(next);
            if (next === 'error') playable.mediaFailed();
          }}
        />
      </div>
      {!showsPicture ? (
        <LoadingLayer
          error={error}
          onStart={host && playable.source !== null ? () => player.current?.play() : undefined}
        />
      ) : null}
      {line !== '' ? <SubtitleLine text={line} /> : null}
      {controlsDrawn ? (
        <OverlayControls
          transparent={!overlayVisible && !panelOpen && !error}
          label={option?.label ?? ''}
          hostFullScreen={hostFullScreen}
          onLeave={props.onLeave}
          onToggleFullScreen={toggleFullScreen}
          onOpenSettings={openPanel}
          onHold={() => overlay.hold()}
          onBackBlur={() => overlay.scheduleHide()}
          onQualityBlur={() => {
            if (!panelOpen) overlay.scheduleHide();
          }}
        />
      ) : null}
      {panelOpen ? (
        <SettingsPanel
          qualities={distinctQualities(options)}
          quality={option?.quality}
          audioTypes={distinctAudioTypes(options)}
          audio={option?.audio}
          subtitles={{
            tracks,
            effective: track,
            loading: track !== null && props.mayPlay && subtitle.isPending,
            error: track !== null && subtitle.isError ? subtitle.error : null,
            retry: () => void subtitle.refetch(),
          }}
          episodes={episodes}
          season={props.season}
          episode={props.episode}
          onClose={closePanel}
          onQuality={(quality: string) => pickOption(indexForQuality(options, selected, quality))}
          onAudio={(audio: AudioType) => pickOption(indexForAudio(options, selected, audio))}
          onSubtitle={pickSubtitle}
          onEpisode={pickEpisode}
        />
      ) : null}
    </div>
  );
}
