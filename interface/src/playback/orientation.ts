// A desktop window has no screen orientation to lock; the watch screen still asks at the moments
// a handheld build would, so both requests are kept as fire-and-forget no-ops.
export function lockPlaybackOrientation(): void {}

export function restoreAppOrientation(): void {}
