// The adapter's own reasons for giving up on a file; the watch screen shows one message for all.
export type RemuxReason =
  | 'Missing media track'
  | 'Unsupported codec'
  | 'Missing duration'
  | 'Missing keyframe'
  | 'Media buffer failed'
  | 'Unrecognised container'
  // The file's media ends well before the duration its header gives, and playback has reached that end.
  | 'Truncated media';

export class RemuxError extends Error {
  constructor(readonly reason: RemuxReason) {
    super(reason);
    this.name = 'RemuxError';
  }
}
