import { CustomSource, Input, MATROSKA, MP4, UrlSource, WEBM, type Source } from 'mediabunny';
import { ApiError } from '../client/apiError';
import { playbackFetch } from '../client/transport';
import { byteRange, sizeOfContentRange } from './localRanges';
import { evictionEnd, FEED, moveCursor, rangesOf, wantsPiece } from './remux/feedRules';
import { openMatroska, openTracks, PieceMaker } from './remux/pieceMaker';
import { RemuxError } from './remux/remuxError';

// The web view plays no Matroska through a media source, so this module turns a Matroska file into
// fragmented MP4 pieces while it plays. A finished download goes the same way whatever its
// container: WebKit's player has no source for the host's own scheme, so the file is read by range
// from that scheme and every container is fed to a media source. It is its own chunk (with the
// media kit), loaded only in the desktop host.

// The host's remux test page plays this chunk's media source in a bare video element, which it
// watches the way the player does.
export { createStallWatch } from './mediaStall';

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

// Where the bytes come from, and which containers are fed to a media source; a file in any other
// goes to the player at its own address.
interface MediaOrigin {
  read: (url: string, onUnhandled: (error: unknown) => void) => Source;
  open: (source: Source) => Input;
}

// WebKit's player has no source for the host's scheme, so a download is fed whatever it holds.
const openDownload = (source: Source) => new Input({ source, formats: [MATROSKA, WEBM, MP4] });

export function createDesktopMedia(
  url: string,
  getPosition: () => number,
  onSource: (address: string) => void,
  onError: (error: unknown) => void,
  headers?: DesktopMediaHeaders,
): () => void {
  const origin: MediaOrigin = {
    read: (address, onUnhandled) => openReader(address, playbackFetch, headers, onUnhandled),
    open: openMatroska,
  };
  return feedMediaSource(url, origin, getPosition, onSource, onError);
}

// A finished download, read through the page's own fetch from the host's scheme, which answers ranges.
export function createLocalMedia(
  address: string,
  getPosition: () => number,
  onSource: (address: string) => void,
  onError: (error: unknown) => void,
): () => void {
  const origin: MediaOrigin = { read: openLocalReader, open: openDownload };
  return feedMediaSource(address, origin, getPosition, onSource, onError);
}

function feedMediaSource(
  url: string,
  origin: MediaOrigin,
  getPosition: () => number,
  onSource: (address: string) => void,
  onError: (error: unknown) => void,
): () => void {
  let disposed = false;
  let failed = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let mediaSource: MediaSource | null = null;
  let address: string | null = null;
  let maker: PieceMaker | null = null;

  const fail = (error: unknown) => {
    if (disposed) return;
    failed = true;
    clearTimeout(timer);
    onError(error);
  };
  const input = origin.open(origin.read(url, fail));

  const pass = async (buffer: SourceBuffer, duration: number, cursor: number): Promise<number> => {
    const position = getPosition();
    const next = moveCursor(cursor, position, rangesOf(buffer.buffered));
    if (!maker || !wantsPiece(next, position, duration)) return next;
    const piece = await maker.make(next);
    if (!piece || disposed) return next;
    const evictTo = evictionEnd(position);
    if (evictTo !== null && buffer.buffered.length > 0) {
      await updateBuffer(buffer, () => buffer.remove(0, evictTo));
      if (disposed) return next;
    }
    await updateBuffer(buffer, () => buffer.appendBuffer(piece.bytes));
    return piece.end;
  };

  const feed = (buffer: SourceBuffer, duration: number, cursor: number) => {
    if (disposed || failed) return;
    pass(buffer, duration, cursor).then((next) => {
      if (disposed || failed) return;
      timer = setTimeout(() => feed(buffer, duration, next), FEED.passIntervalMs);
    }, fail);
  };

  const open = async () => {
    if (!(await input.canRead())) {
      if (!disposed) onSource(url);
      input.dispose();
      return;
    }
    const { tracks, codecs } = await openTracks(input);
    const mimeType = `video/mp4; codecs="${codecs}"`;
    if (!MediaSource.isTypeSupported(mimeType)) throw new RemuxError('Unsupported codec');
    const duration = await input.getDurationFromMetadata();
    if (duration === null || !Number.isFinite(duration) || duration <= 0) throw new RemuxError('Missing duration');
    if (disposed) return;
    mediaSource = new MediaSource();
    address = URL.createObjectURL(mediaSource);
    onSource(address);
    await untilOpen(mediaSource);
    if (disposed) return;
    // The duration goes first: the player's timeline is the file's from the start, whichever
    // stretch is appended first.
    mediaSource.duration = duration;
    const buffer = mediaSource.addSourceBuffer(mimeType);
    maker = new PieceMaker(tracks, duration, () => disposed);
    feed(buffer, duration, 0);
  };
  open().catch(fail);

  return () => {
    if (disposed) return;
    disposed = true;
    clearTimeout(timer);
    maker?.dispose();
    input.dispose();
    if (mediaSource?.readyState === 'open') {
      for (const buffer of Array.from(mediaSource.sourceBuffers)) if (buffer.updating) buffer.abort();
    }
    if (address) URL.revokeObjectURL(address);
  };
}
