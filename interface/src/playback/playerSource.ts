// What a player view is created from. A player is replaced only when this changes by value.
export interface PlayerSource {
  uri: string;
  headers?: Record<string, string>;
  contentType: 'auto' | 'hls';
}

export function sourceKey(source: PlayerSource | null): string {
  return source === null ? '' : JSON.stringify([source.uri, source.headers ?? null, source.contentType]);
}
