type HlsModule = typeof import('hls.js/light');

let pending: Promise<HlsModule> | null = null;

// hls.js is only needed where the view has no native HLS, so it is its own chunk, fetched once;
// a failed fetch is forgotten so that the next player tries again. Its light build suffices: the
// players take no alternate audio, subtitle or caption renditions from a stream (subtitles come
// from the service's WebVTT files) and no encrypted media.
export function loadHls(): Promise<HlsModule> {
  pending ??= import('hls.js/light').catch((error: unknown) => {
    pending = null;
    throw error;
  });
  return pending;
}
