import type Hls from 'hls.js';
import { loadHls } from './loadHls';
import { createStallWatch } from './mediaStall';
import type { PlayerSource } from './playerSource';
import { createSeekQueue, type BufferGate } from './seekQueue';

export type PlayerStatus = 'idle' | 'loading' | 'readyToPlay' | 'error';

export interface PlayerEvents {
  timeUpdate(currentTime: number): void;
  sourceLoad(duration: number): void;
  statusChange(status: PlayerStatus): void;
}

export interface PlayerController {
  play(): void;
  // Moves playback by `seconds` from where it is headed, through the seek queue.
  seekBy(seconds: number): void;
  // Time updates every `seconds` from now on; none until this is called.
  setTimeUpdateInterval(seconds: number): void;
  replaceAsync(source: PlayerSource | null): Promise<void>;
  release(): void;
}

const HLS_TYPE = 'application/vnd.apple.mpegurl';
const SEGMENT_FAILURE_LIMIT = 3;
// A start position is kept this far inside the media's end, where the media still holds it.
const END_MARGIN_S = 0.5;

// One player over one <video> element: it attaches a source, turns the element's events into the
// player's notifications, and lets go of everything when released or given another source. The
// gate is that of the remux adapter's source buffer, when one feeds the element.
export function createPlayerController(
  video: HTMLVideoElement,
  events: PlayerEvents,
  gate: BufferGate | null = null,
): PlayerController {
  let hls: Hls | null = null;
  let timer: ReturnType<typeof setInterval> | null = null;
  let released = false;
  // Bumped on every attach, so a late hls.js load does not attach to a source already replaced.
  let generation = 0;
  // Where a source with a start position is to start, until the seek there has ended: meanwhile
  // the time updates report it, so that the remux adapter converts from there and not from zero.
  let startAt: number | null = null;
  let startSought = false;
  // A play asked for before the start seek runs, made once it does: meanwhile the element would
  // play from zero. Made while the seek runs, it lets the stall watch see a seek left hanging.
  let playWanted = false;
  const startPending = () => startAt !== null && !video.seeking;

  const status = (next: PlayerStatus) => {
    if (!released) events.statusChange(next);
  };
  const play = () => {
    if (released) return;
    if (startPending()) {
      playWanted = true;
      return;
    }
    // A refused autoplay leaves the player paused and ready; its controls start it.
    video.play().catch(() => undefined);
  };
  const seeks = createSeekQueue(video, gate);
  const watchStall = createStallWatch(video, seeks);
  // WebKit's media pipeline deadlocked the page on a start seek made while it was still taking in
  // its first media (on a loaded machine, every time the page came back). So the start seek waits
  // for the player to have media where it stands and, fed by the adapter, for the media at the
  // start to be buffered: the seek then needs no append.
  const seekToStart = () => {
    if (startAt === null || startSought || video.readyState < HTMLMediaElement.HAVE_CURRENT_DATA) return;
    // A position saved at the very end is one no media holds.
    const target = Number.isFinite(video.duration) ? Math.min(startAt, video.duration - END_MARGIN_S) : startAt;
    if (gate && !gate.holds(target)) return;
    startSought = true;
    seeks.seek(target);
  };
  // Where playback is headed: a seek still waiting in the queue counts, so that the adapter
  // converts for it and a player rebuilt meanwhile starts there. While a seek runs, though, its own
  // target comes first: the queue waits for it to end, and it ends only once the adapter has
  // converted the media there. Told on every tick and at once when a seek starts or ends, so that
  // the adapter need not wait for a tick to learn where a seek took playback.
  const reportTime = () => {
    if (timer !== null) events.timeUpdate(startAt ?? (video.seeking ? video.currentTime : seeks.target()));
  };
  const playIfWanted = () => {
    if (!playWanted || startPending()) return;
    playWanted = false;
    play();
  };
  const listeners: [keyof HTMLMediaElementEventMap, () => void][] = [
    [
      'waiting',
      () => {
        watchStall();
        status('loading');
      },
    ],
    [
      'loadeddata',
      () => {
        watchStall();
        seekToStart();
      },
    ],
    [
      'seeking',
      () => {
        reportTime();
        playIfWanted();
      },
    ],
    [
      'seeked',
      () => {
        startAt = null;
        reportTime();
        playIfWanted();
      },
    ],
    ['progress', seekToStart],
    ['canplay', () => status('readyToPlay')],
    ['playing', () => status('readyToPlay')],
    ['error', () => status('error')],
    // A live stream reports an endless (or, in WebKit, zero) duration; only a real length is passed on.
    [
      'loadedmetadata',
      () => {
        seekToStart();
        if (Number.isFinite(video.duration) && video.duration > 0) events.sourceLoad(video.duration);
      },
    ],
  ];
  for (const [name, listener] of listeners) video.addEventListener(name, listener);

  let attached = false;
  const detach = () => {
    generation += 1;
    if (!attached) return;
    attached = false;
    hls?.destroy();
    hls = null;
    video.pause();
    video.removeAttribute('src');
    video.load();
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
    // A live stream whose segments keep failing never gets a fatal error: hls.js steps over each
    // failed segment as a gap and goes on to the next. Several failures with none buffered between
    // them end the stream as surely as a fatal error would.
    const { FRAG_LOAD_ERROR, FRAG_LOAD_TIMEOUT, FRAG_PARSING_ERROR } = HlsPlayer.ErrorDetails;
    const segmentFailures = new Set([FRAG_LOAD_ERROR, FRAG_LOAD_TIMEOUT, FRAG_PARSING_ERROR]);
    let failedSegments = 0;
    player.on(HlsPlayer.Events.FRAG_BUFFERED, () => {
      failedSegments = 0;
    });
    player.on(HlsPlayer.Events.ERROR, (_event, data) => {
      if (segmentFailures.has(data.details)) failedSegments += 1;
      if (!data.fatal && failedSegments < SEGMENT_FAILURE_LIMIT) return;
      player.stopLoad();
      status('error');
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
    startAt = source.startAt ? source.startAt : null;
    startSought = false;
    playWanted = false;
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
    seekBy(seconds) {
      if (released) return;
      // Kept within the media, so that the position handed on (to the adapter, to the saved
      // progress) is one the element can reach.
      const end = Number.isFinite(video.duration) && video.duration > 0 ? video.duration : Infinity;
      seeks.seek(Math.min(end, Math.max(0, seeks.target() + seconds)));
      reportTime();
    },
    setTimeUpdateInterval(seconds) {
      if (released) return;
      if (timer !== null) clearInterval(timer);
      timer = setInterval(() => {
        // WebKit sends no "waiting" once play() has sent its own, so every tick looks too.
        watchStall();
        // Nor does an append to the adapter's buffer send anything the start seek could wait on.
        seekToStart();
        reportTime();
      }, seconds * 1000);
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
      seeks.release();
      detach();
    },
  };
}
