import type Hls from 'hls.js';
import { loadHls } from './loadHls';
import { createStallWatch } from './mediaStall';
import type { PlayerSource } from './playerSource';

export type PlayerStatus = 'idle' | 'loading' | 'readyToPlay' | 'error';

export interface PlayerEvents {
  timeUpdate(currentTime: number): void;
  sourceLoad(duration: number): void;
  statusChange(status: PlayerStatus): void;
}

export interface PlayerController {
  play(): void;
  // Time updates every `seconds` from now on; none until this is called.
  setTimeUpdateInterval(seconds: number): void;
  // Starts the media at this time instead of its beginning, as soon as it can seek there.
  startAt(seconds: number): void;
  replaceAsync(source: PlayerSource | null): Promise<void>;
  release(): void;
}

const HLS_TYPE = 'application/vnd.apple.mpegurl';

// One player over one <video> element: it attaches a source, turns the element's events into the
// player's notifications, and lets go of everything when released or given another source.
export function createPlayerController(video: HTMLVideoElement, events: PlayerEvents): PlayerController {
  let hls: Hls | null = null;
  let timer: ReturnType<typeof setInterval> | null = null;
  let released = false;
  // Bumped on every attach, so a late hls.js load does not attach to a source already replaced.
  let generation = 0;
  // Until the seek to the start has landed, time updates report the start: a position read
  // meanwhile (the remux adapter's, a progress save's) must not be taken for the beginning.
  let start: { position: number; sought: boolean } | null = null;
  const seekToStart = () => {
    if (!start || start.sought) return;
    start.sought = true;
    video.currentTime = start.position;
  };

  const status = (next: PlayerStatus) => {
    if (!released) events.statusChange(next);
  };
  const watchStall = createStallWatch(video);
  const listeners: [keyof HTMLMediaElementEventMap, () => void][] = [
    [
      'waiting',
      () => {
        watchStall();
        status('loading');
      },
    ],
    ['loadeddata', watchStall],
    ['canplay', () => status('readyToPlay')],
    ['playing', () => status('readyToPlay')],
    ['error', () => status('error')],
    // A live stream reports an endless (or, in WebKit, zero) duration; only a real length is passed on.
    [
      'loadedmetadata',
      () => {
        if (Number.isFinite(video.duration) && video.duration > 0) events.sourceLoad(video.duration);
        seekToStart();
      },
    ],
    [
      'seeked',
      () => {
        if (start?.sought) start = null;
      },
    ],
  ];
  for (const [name, listener] of listeners) video.addEventListener(name, listener);

  let attached = false;
  const detach = () => {
    generation += 1;
    start = null;
    if (!attached) return;
    attached = false;
    hls?.destroy();
    hls = null;
    video.pause();
    video.removeAttribute('src');
    video.load();
  };

  const play = () => {
    if (released) return;
    // A refused autoplay leaves the player paused and ready; its controls start it.
    video.play().catch(() => undefined);
  };

  const attachHls = async (source: PlayerSource, attempt: number) => {
    const { default: HlsPlayer } = await loadHls();
    if (attempt !== generation) return;
    if (!HlsPlayer.isSupported()) {
      status('error');
      return;
    }
    const headers = Object.entries(source.headers ?? {});
    const player = new HlsPlayer({
      // The page's content policy allows no worker made from a blob.
      enableWorker: false,
      xhrSetup: (xhr) => {
        for (const [name, value] of headers) xhr.setRequestHeader(name, value);
      },
    });
    player.on(HlsPlayer.Events.ERROR, (_event, data) => {
      if (data.fatal) status('error');
    });
    player.loadSource(source.uri);
    player.attachMedia(video);
    hls = player;
  };

  const attach = async (source: PlayerSource | null) => {
    if (source === null) {
      status('idle');
      return;
    }
    status('loading');
    attached = true;
    const attempt = generation;
    // A <video> cannot send request headers, so a file source plays without them.
    if (source.contentType === 'hls' && video.canPlayType(HLS_TYPE) === '') {
      await attachHls(source, attempt).catch(() => {
        if (attempt === generation) status('error');
      });
      return;
    }
    video.src = source.uri;
  };

  return {
    play,
    setTimeUpdateInterval(seconds) {
      if (released) return;
      if (timer !== null) clearInterval(timer);
      timer = setInterval(() => {
        // WebKit sends no "waiting" once play() has sent its own, so every tick looks too.
        watchStall();
        events.timeUpdate(start ? start.position : video.currentTime);
      }, seconds * 1000);
    },
    startAt(seconds) {
      if (released) return;
      start = { position: seconds, sought: false };
      if (video.readyState >= HTMLMediaElement.HAVE_METADATA) seekToStart();
    },
    async replaceAsync(source) {
      if (released) return;
      detach();
      await attach(source);
    },
    release() {
      if (released) return;
      released = true;
      if (timer !== null) clearInterval(timer);
      for (const [name, listener] of listeners) video.removeEventListener(name, listener);
      detach();
    },
  };
}
