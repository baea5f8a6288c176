import type { SeekQueue } from './seekQueue';

// WebKit's media source player can stop where no event reports it, so the player looks at it on its
// events and on every time tick:
// - a source whose media starts a little after the position (audio that begins after the first
//   picture, a seek onto a key frame's time just before its picture) leaves a gap WebKit does not
//   step over by itself;
// - a seek (the step over the gap among them) can be left unfinished, the element waiting at the
//   new position with the media there buffered and nothing more happening; seeking there again
//   lets it go on.
const START_GAP_LIMIT_S = 1;
const STALL_LIMIT_MS = 1500;
// Media buffered this far past the position means playback is not waiting for data.
const STALL_AHEAD_S = 2;
const HAVE_FUTURE_DATA = 3;

// The watch's seeks go through the player's seek queue, one at a time.
export type StallSeeks = Pick<SeekQueue, 'seek' | 'seekAgain'>;

export type MediaLike = Pick<HTMLMediaElement, 'buffered' | 'currentTime' | 'paused' | 'readyState'>;

function bufferedAhead(buffered: TimeRanges, time: number): number {
  for (let i = 0; i < buffered.length; i++) {
    if (buffered.start(i) <= time && time < buffered.end(i)) return buffered.end(i) - time;
  }
  return 0;
}

// Returns the check to run on each event and tick; `now` is in milliseconds.
export function createStallWatch(
  media: MediaLike,
  seeks: StallSeeks,
  now: () => number = () => performance.now(),
): () => void {
  let still: { time: number; since: number } | null = null;
  return () => {
    const buffered = media.buffered;
    if (buffered.length === 0) return;
    const time = media.currentTime;
    const start = buffered.start(0);
    if (time < start && start - time < START_GAP_LIMIT_S) {
      seeks.seek(start);
      still = null;
      return;
    }
    const waiting =
      !media.paused && media.readyState < HAVE_FUTURE_DATA && bufferedAhead(buffered, time) >= STALL_AHEAD_S;
    if (!waiting || still?.time !== time) {
      still = waiting ? { time, since: now() } : null;
      return;
    }
    if (now() - still.since < STALL_LIMIT_MS) return;
    seeks.seekAgain();
    still = { time, since: now() };
  };
}
