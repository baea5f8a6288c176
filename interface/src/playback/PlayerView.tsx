import { useEffect, useEffectEvent, useImperativeHandle, useRef, useState, type CSSProperties, type Ref } from 'react';
import { createPlayerController, type PlayerController, type PlayerStatus } from './playerController';
import { sourceKey, type PlayerSource } from './playerSource';
import type { BufferGate } from './seekQueue';

export type { PlayerStatus } from './playerController';

export interface PlayerHandle {
  play(): void;
  // The keyboard's seeks, one at a time.
  seekBy(seconds: number): void;
  replaceAsync(source: PlayerSource | null): Promise<void>;
  // The element itself, for the keyboard's volume and pause.
  video(): HTMLVideoElement | null;
}

// What a screen does once with each new player, before anything else happens to it.
export interface PlayerSetup {
  setTimeUpdateInterval(seconds: number): void;
  play(): void;
}

export interface PlayerViewProps {
  source: PlayerSource | null;
  // The remux adapter's source buffer behind this source, if any.
  bufferGate?: BufferGate | null;
  setup?: (player: PlayerSetup) => void;
  // The element's own full-screen control; off where the screen offers its own.
  fullScreenControl: boolean;
  onTimeUpdate?: (currentTime: number) => void;
  onSourceLoad?: (duration: number) => void;
  onStatusChange?: (status: PlayerStatus) => void;
  style?: CSSProperties;
  ref?: Ref<PlayerHandle>;
}

const VIDEO_STYLE: CSSProperties = { width: '100%', height: '100%', objectFit: 'contain', display: 'block' };

const playOnly = (player: PlayerSetup) => player.play();

function PlayerInstance({
  source,
  bufferGate = null,
  setup = playOnly,
  fullScreenControl,
  onTimeUpdate,
  onSourceLoad,
  onStatusChange,
  style,
  ref,
}: PlayerViewProps) {
  const videoRef = useRef<HTMLVideoElement>(null);
  const controllerRef = useRef<PlayerController | null>(null);
  const timeUpdate = useEffectEvent((time: number) => onTimeUpdate?.(time));
  const sourceLoad = useEffectEvent((duration: number) => onSourceLoad?.(duration));
  const statusChange = useEffectEvent((status: PlayerStatus) => onStatusChange?.(status));
  const runSetup = useEffectEvent((player: PlayerSetup) => setup(player));
  // The instance is keyed by the source's value, so the source it started with is the one it keeps,
  // and the adapter's gate that came with it.
  const [initialSource] = useState(source);
  const [initialGate] = useState(bufferGate);

  useEffect(() => {
    const video = videoRef.current;
    if (!video) return undefined;
    const controller = createPlayerController(video, { timeUpdate, sourceLoad, statusChange }, initialGate);
    controllerRef.current = controller;
    void controller.replaceAsync(initialSource).then(() => runSetup(controller));
    return () => {
      controller.release();
      controllerRef.current = null;
    };
  }, [initialSource, initialGate]);

  useImperativeHandle(
    ref,
    () => ({
      play: () => controllerRef.current?.play(),
      seekBy: (seconds) => controllerRef.current?.seekBy(seconds),
      replaceAsync: (next) => controllerRef.current?.replaceAsync(next) ?? Promise.resolve(),
      video: () => videoRef.current,
    }),
    [],
  );

  return (
    <video
      ref={videoRef}
      controls
      playsInline
      controlsList={fullScreenControl ? undefined : 'nofullscreen'}
      style={{ ...VIDEO_STYLE, ...style }}
    />
  );
}

// A player is created per source value: an equal source keeps the playing one, another replaces it.
export function PlayerView(props: PlayerViewProps) {
  return <PlayerInstance key={sourceKey(props.source)} {...props} />;
}
