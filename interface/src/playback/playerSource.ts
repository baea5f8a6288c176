// What a player view is created from. A player is replaced only when this changes by value.
export interface PlayerSource {
  uri: string;
  headers?: Record<string, string>;
  contentType: 'auto' | 'hls';
  // Where playback starts, in seconds, when not at the beginning: a screen reopened after the
  // window recovered, or a source rebuilt after a failure, goes on where the last one stood.
  startAt?: number;
  // How many times the screen has rebuilt this source: a rebuild where the failed source started is
  // still a new player and a new adapter.
  rebuild?: number;
}

export function startingAt(source: PlayerSource | null, startAt: number | null): PlayerSource | null {
  return source === null || startAt === null ? source : { ...source, startAt };
}

export function sourceKey(source: PlayerSource | null): string {
  return source === null
    ? ''
    : JSON.stringify([
        source.uri,
        source.headers ?? null,
        source.contentType,
        source.startAt ?? null,
        source.rebuild ?? 0,
      ]);
}
