// How far the feeding of a media source runs around the playback position, in seconds.
export const FEED = {
  passIntervalMs: 250,
  behindCursor: 35,
  aheadOfCursor: 1,
  lookAhead: 25,
  keepBehind: 60,
  // A piece's first frame can show a few frames after its key frame's time, and the buffer can
  // report such slivers between pieces; a gap this short still counts as buffered.
  bufferGap: 1,
} as const;

// The buffer's ranges in time order, as [start, end] pairs.
export type BufferedRanges = readonly (readonly [number, number])[];

export function rangesOf(buffered: TimeRanges): [number, number][] {
  return Array.from({ length: buffered.length }, (_, i) => [buffered.start(i), buffered.end(i)]);
}

// True when the buffer holds the media from `from` up to `to`, over gaps shorter than FEED.bufferGap.
export function bufferedThrough(ranges: BufferedRanges, from: number, to: number): boolean {
  let reached = from;
  for (const [start, end] of ranges) {
    if (start > reached + FEED.bufferGap) break;
    reached = Math.max(reached, end);
  }
  return reached + FEED.bufferGap >= to;
}

// A position far behind the cursor or past it is a seek: conversion restarts there. Small steps
// back keep the cursor, since that media is still buffered; so does a position far behind whose
// media is buffered all the way to the cursor, as when playback stalls while the pieces ahead of
// it are appended, which would otherwise convert the same pieces again and again.
export function moveCursor(cursor: number, position: number, buffered: BufferedRanges): number {
  if (position > cursor + FEED.aheadOfCursor) return position;
  if (position < cursor - FEED.behindCursor && !bufferedThrough(buffered, position, cursor)) return position;
  return cursor;
}

export function wantsPiece(cursor: number, position: number, duration: number): boolean {
  return cursor < duration && cursor < position + FEED.lookAhead;
}

// The stretch to remove before an append, or null while playback is still in its first minute.
export function evictionEnd(position: number): number | null {
  return position > FEED.keepBehind ? position - FEED.keepBehind : null;
}
