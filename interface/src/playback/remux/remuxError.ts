// The adapter's own reasons for giving up on a file; the watch screen shows one message for all.
export type RemuxReason =
  'Missing media track' | 'Unsupported codec' | 'Missing duration' | 'Missing keyframe' | 'Media buffer failed';

export class RemuxError extends Error {
  constructor(readonly reason: RemuxReason) {
    super(reason);
    this.name = 'RemuxError';
  }
}
