import { CustomSource, MATROSKA, MP4, UrlSource, WEBM, type InputFormat, type Source } from 'mediabunny';
import { ApiError } from '../client/apiError';
import { playbackFetch } from '../client/transport';
import { byteRange, sizeOfContentRange } from './localRanges';
import { abortUpdates } from './remux/abortUpdates';
import { containerOf, openMedia } from './remux/container';
import {
  abandonsPiece,
  cutShortEnd,
  evictionEnd,
  holds,
  FEED,
  moveCursor,
  rangesOf,
  ranOut,
  wantsPiece,
} from './remux/feedRules';
import { openTracks, PieceMaker, type Piece } from './remux/pieceMaker';
import { RemuxError } from './remux/remuxError';
import type { BufferGate } from './seekQueue';

// The web view plays no Matroska through a media source, so this module turns a Matroska file into
// fragmented MP4 pieces while it plays. A finished download goes the same way whatever its
// container: WebKit's player has no source for the host's own scheme, so the file is read by range
// from that scheme and every container is fed to a media source. It is its own chunk (with the
// media kit), loaded only in the desktop host.

// The host's remux test page plays this chunk's media source in a bare video element, which it
// watches and seeks the way the player does.
export { createStallWatch } from './mediaStall';
export { createSeekQueue } from './seekQueue';

const READ_CACHE_BYTES = 16 * 1024 * 1024;
const RETRY_DELAY_S = 1;

export type DesktopMediaHeaders = Record<string, string>;

// One connection at a time keeps the reader's memory and traffic bounded for files of any length.
// A failed request is tried once more; a body that breaks off is resumed for as long as it
// keeps breaking (the kit asks with attempt 1 each time). A refused address is final.
function openReader(
  url: string,
  fetchFn: typeof fetch,
  headers: DesktopMediaHeaders | undefined,
  onUnhandled: (error: unknown) => void,
) {
  return new UrlSource(url, {
    fetchFn,
    requestInit: headers ? { headers } : {},
    maxCacheSize: READ_CACHE_BYTES,
    parallelism: 1,
    getRetryDelay: (attempts, error) => (attempts <= 1 && !(error instanceof ApiError) ? RETRY_DELAY_S : null),
    handleUnhandledError: onUnhandled,
  });
}

// A download is read in ranges that end where the reader's need ends. WebKit pulls a streamed answer
// of the host's scheme to its end whatever the reader does with it, so a range left open to the end
// of the file had the host read and pass on the rest of the file at the start and after each seek.
function openLocalReader(address: string, onUnhandled: (error: unknown) => void): Source {
  const stop = new AbortController();
  const request = (start: number, end: number) =>
    fetch(address, { headers: { Range: byteRange(start, end) }, signal: stop.signal });
  return new CustomSource({
    getSize: async () => {
      const response = await request(0, 1);
      await response.arrayBuffer();
      const size = sizeOfContentRange(response.headers.get('Content-Range'));
      if (size === null) throw new Error(`No size for ${address}: ${response.status}`);
      return size;
    },
    read: async (start, end) => {
      const response = await request(start, end);
      if (response.status !== 206 || !response.body) {
        await response.body?.cancel();
        throw new Error(`No bytes ${start}-${end} of ${address}: ${response.status}`);
      }
      return response.body;
    },
    dispose: () => stop.abort(),
    maxCacheSize: READ_CACHE_BYTES,
    // Few requests of a growing size while the file is read in order, small ones after a seek.
    prefetchProfile: 'network',
    handleUnhandledError: onUnhandled,
  });
}

// Runs one update of the buffer to its end; the listeners go in every case.
export function updateBuffer(buffer: SourceBuffer, start: () => void): Promise<void> {
  return new Promise((resolve, reject) => {
    const finished = () => {
      stop();
      resolve();
    };
    const failed = () => {
      stop();
      reject(new RemuxError('Media buffer failed'));
    };
    const stop = () => {
      buffer.removeEventListener('updateend', finished);
      buffer.removeEventListener('error', failed);
      buffer.removeEventListener('abort', failed);
    };
    buffer.addEventListener('updateend', finished, { once: true });
    buffer.addEventListener('error', failed, { once: true });
    buffer.addEventListener('abort', failed, { once: true });
    try {
      start();
    } catch (error) {
      stop();
      reject(error);
    }
  });
}

function untilOpen(source: MediaSource): Promise<void> {
  if (source.readyState === 'open') return Promise.resolve();
  return new Promise((resolve) => source.addEventListener('sourceopen', () => resolve(), { once: true }));
}

// Settles when the buffer has no update running, however the running one ends.
function untilIdle(buffer: SourceBuffer): Promise<void> {
  if (!buffer.updating) return Promise.resolve();
  return new Promise((resolve) => {
    const ended = () => {
      for (const name of BUFFER_ENDS) buffer.removeEventListener(name, ended);
      resolve();
    };
    for (const name of BUFFER_ENDS) buffer.addEventListener(name, ended);
  });
}
const BUFFER_ENDS = ['updateend', 'error', 'abort'] as const;

export type OnMediaSource = (address: string, gate?: BufferGate) => void;

// Where the bytes come from, and which containers are fed to a media source; a file in any other
// container the kit recognises goes to the player at its own address.
interface MediaOrigin {
  read: (url: string, onUnhandled: (error: unknown) => void) => Source;
  feeds: (format: InputFormat) => boolean;
}

// WebM, though Matroska too, plays as it is, and so does MP4.
const feedsMatroska = (format: InputFormat) => format === MATROSKA;
// WebKit's player has no source for the host's scheme, so a download is fed whatever it holds.
const feedsDownload = (format: InputFormat) => format === MATROSKA || format === WEBM || format === MP4;

export function createDesktopMedia(
  url: string,
  getPosition: () => number,
  onSource: OnMediaSource,
  onError: (error: unknown) => void,
  headers?: DesktopMediaHeaders,
  startAt = 0,
): () => void {
  const origin: MediaOrigin = {
    read: (address, onUnhandled) => openReader(address, playbackFetch, headers, onUnhandled),
    feeds: feedsMatroska,
  };
  return feedMediaSource(url, origin, getPosition, onSource, onError, startAt);
}

// A finished download, read through the page's own fetch from the host's scheme, which answers ranges.
export function createLocalMedia(
  address: string,
  getPosition: () => number,
  onSource: OnMediaSource,
  onError: (error: unknown) => void,
  startAt = 0,
): () => void {
  const origin: MediaOrigin = { read: openLocalReader, feeds: feedsDownload };
  return feedMediaSource(address, origin, getPosition, onSource, onError, startAt);
}

function feedMediaSource(
  url: string,
  origin: MediaOrigin,
  getPosition: () => number,
  onSource: OnMediaSource,
  onError: (error: unknown) => void,
  startAt: number,
): () => void {
  let disposed = false;
  let failed = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let mediaSource: MediaSource | null = null;
  let address: string | null = null;
  let maker: PieceMaker | null = null;
  let sourceBuffer: SourceBuffer | null = null;
  let duration = 0;
  // Where the next piece starts; the first pass makes the one at zero, whatever the position.
  let cursor = 0;
  let firstPass = true;
  // One pass at a time; a seek that starts during one has the next run as soon as it ends.
  let passing = false;
  let hurried = false;
  // Looks again, at once, whether the piece being made is still of use.
  let recheckPiece: (() => void) | null = null;
  // Where a file cut short runs out, once its last piece has said so.
  let cutEnd: number | null = null;
  // The player stands at zero, on the first piece, until its seek to a later start has ended;
  // nothing is evicted meanwhile, which would take that piece from under it.
  let started = startAt <= 0;
  // Where a seek of the element runs, while one does, and who waits for it to move.
  let seekTarget: number | null = null;
  let seekWaiters: (() => void)[] = [];
  const wakeSeekWaiters = () => {
    const waiters = seekWaiters;
    seekWaiters = [];
    for (const wake of waiters) wake();
  };
  // A seek the queue has just made is known here before the player reports its position.
  const position = () => seekTarget ?? getPosition();

  const fail = (error: unknown) => {
    if (disposed) return;
    failed = true;
    clearTimeout(timer);
    onError(error);
  };
  const input = openMedia(origin.read(url, fail));
  // The player moves the position only while no append or removal runs.
  const gate: BufferGate = {
    updating: () => sourceBuffer?.updating ?? false,
    idle: () => (sourceBuffer ? untilIdle(sourceBuffer) : Promise.resolve()),
    holds: (time) => {
      try {
        return sourceBuffer !== null && holds(rangesOf(sourceBuffer.buffered), time);
      } catch {
        // Taken from its media source: it holds nothing any more.
        return false;
      }
    },
    seekMoved: (time) => {
      if (time === null) started = true;
      seekTarget = time;
      wakeSeekWaiters();
      if (time !== null) hurry();
    },
  };

  // The seek queue keeps the player's seeks out of appends; this keeps out of a seek the appends and
  // removals it does not need, its target's media being buffered already: WebKit's media pipeline
  // has deadlocked the page with the two under way together. The position the player reports is
  // looked at as well, and again every pass interval: a seek that stands where media is missing
  // after all must never wait here for the append it needs.
  const untilSeekNeedsNothing = async () => {
    while (!disposed && seekTarget !== null && gate.holds(seekTarget) && gate.holds(getPosition())) {
      await new Promise<void>((resolve) => {
        seekWaiters.push(resolve);
        setTimeout(resolve, FEED.passIntervalMs);
      });
    }
  };

  // The piece for `from`, given up as soon as a seek takes the position where it would not help.
  const makeWatched = async (
    pieces: PieceMaker,
    target: SourceBuffer,
    from: number,
    endFrom: number,
  ): Promise<Piece | null> => {
    const abandon = new AbortController();
    const check = () => {
      try {
        if (abandonsPiece(from, position(), rangesOf(target.buffered))) abandon.abort();
      } catch {
        // A buffer that can no longer say what it holds was taken from its media source (the
        // element failed): the piece has nowhere to go, and the append that would follow fails.
        abandon.abort();
      }
    };
    const watch = setInterval(check, FEED.passIntervalMs);
    recheckPiece = check;
    try {
      return await pieces.make(from, abandon.signal, endFrom);
    } finally {
      clearInterval(watch);
      recheckPiece = null;
    }
  };

  // The first pass makes the piece at the start whatever the position: the player takes it in
  // before it seeks to a start position of its own (see the player's start seek).
  const pass = async (buffer: SourceBuffer, first: boolean): Promise<number> => {
    const at = position();
    // Past the end of a file cut short nothing more can be made, and the player would wait there
    // for ever; the end of a whole file is no failure.
    if (ranOut(at, cutEnd)) throw new RemuxError('Truncated media');
    const next = first ? cursor : moveCursor(cursor, at, rangesOf(buffer.buffered));
    if (!maker || !wantsPiece(next, at, duration)) return next;
    // The first piece is for the player to start on, wherever the position is. A seek waiting for
    // media gets a piece that ends a little past its target, sooner made and appended at once; the
    // stretch after it is the next pass's piece, appended once the seek has ended.
    const waiting = seekTarget;
    const endFrom = waiting !== null && !gate.holds(waiting) ? waiting + FEED.seekLead : Infinity;
    const piece = first ? await maker.make(next) : await makeWatched(maker, buffer, next, endFrom);
    if (!piece || disposed) return next;
    if (piece.mediaEnd !== null) cutEnd = cutShortEnd(piece.mediaEnd, duration);
    await untilSeekNeedsNothing();
    if (disposed) return next;
    // A running seek never needs a removal, which would only delay the append it waits for.
    const evictTo = started && seekTarget === null ? evictionEnd(position()) : null;
    if (evictTo !== null && buffer.buffered.length > 0) {
      await updateBuffer(buffer, () => buffer.remove(0, evictTo));
      if (disposed) return next;
    }
    await updateBuffer(buffer, () => buffer.appendBuffer(piece.bytes));
    // Playback after the seek soon runs past a piece cut short for it.
    if (endFrom !== Infinity) hurried = true;
    return piece.end;
  };

  const feed = () => {
    if (disposed || failed || passing || !sourceBuffer) return;
    clearTimeout(timer);
    passing = true;
    hurried = false;
    pass(sourceBuffer, firstPass).then((next) => {
      passing = false;
      cursor = next;
      firstPass = false;
      if (disposed || failed) return;
      timer = setTimeout(feed, hurried ? 0 : FEED.passIntervalMs);
    }, fail);
  };

  // A seek waits for its piece: neither for the next pass's tick nor for a piece it made useless.
  // The pass runs a task later, once the player has told the screen where the seek goes: a failure
  // of that pass is rebuilt from there.
  function hurry() {
    recheckPiece?.();
    if (passing) {
      hurried = true;
    } else if (!firstPass) {
      clearTimeout(timer);
      timer = setTimeout(feed, 0);
    }
  }

  const open = async () => {
    if (!origin.feeds(await containerOf(input))) {
      if (!disposed) onSource(url);
      input.dispose();
      return;
    }
    const { tracks, codecs } = await openTracks(input);
    const mimeType = `video/mp4; codecs="${codecs}"`;
    if (!MediaSource.isTypeSupported(mimeType)) throw new RemuxError('Unsupported codec');
    const length = await input.getDurationFromMetadata();
    if (length === null || !Number.isFinite(length) || length <= 0) throw new RemuxError('Missing duration');
    if (disposed) return;
    duration = length;
    mediaSource = new MediaSource();
    address = URL.createObjectURL(mediaSource);
    onSource(address, gate);
    await untilOpen(mediaSource);
    if (disposed) return;
    // The duration goes first: the player's timeline is the file's from the start, whichever
    // stretch is appended first.
    mediaSource.duration = duration;
    sourceBuffer = mediaSource.addSourceBuffer(mimeType);
    maker = new PieceMaker(tracks, duration, () => disposed);
    feed();
  };
  open().catch(fail);

  return () => {
    if (disposed) return;
    disposed = true;
    clearTimeout(timer);
    wakeSeekWaiters();
    maker?.dispose();
    input.dispose();
    if (mediaSource) abortUpdates(mediaSource);
    if (address) URL.revokeObjectURL(address);
  };
}
