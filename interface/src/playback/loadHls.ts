type HlsModule = typeof import('hls.js');

let pending: Promise<HlsModule> | null = null;

// hls.js is only needed where the view has no native HLS, so it is its own chunk, fetched once;
// a failed fetch is forgotten so that the next player tries again.
export function loadHls(): Promise<HlsModule> {
  pending ??= import('hls.js').catch((error: unknown) => {
    pending = null;
    throw error;
  });
  return pending;
}
