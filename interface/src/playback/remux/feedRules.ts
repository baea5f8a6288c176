// How far the feeding of a media source runs around the playback position, in seconds.
export const FEED = {
  passIntervalMs: 250,
  behindCursor: 35,
  aheadOfCursor: 1,
  lookAhead: 25,
  keepBehind: 60,
  // The buffer can report slivers between pieces; a gap this short still counts as buffered
  // between two times.
  bufferGap: 1,
  // Consecutive pieces can leave a gap this short between them in the buffer, as the file's first
  // picture can after zero; the player plays over it.
  bufferSliver: 0.25,
  // The longest piece, from its key frame to the next piece's.
  pieceSeconds: 12,
  // The piece a seek waits for ends at the first key frame this far past its target.
  seekLead: 1,
  // Media that runs out this long before the duration its header gives was cut short; closer to
  // it, the two only disagree by the rounding of the header.
  cutShortBy: 2,
  // Playback this close to where a cut-short file runs out has reached its end.
  runOutMargin: 0.5,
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

// True when the buffer holds the media at `time`, a sliver between two stretches (or before the
// first, at the file's start) included. A time just before a stretch that follows missing media is
// not held: a seek landing there waits for that media.
export function holds(ranges: BufferedRanges, time: number): boolean {
  let before = 0;
  for (const [start, end] of ranges) {
    if (time < end && (start <= time || (before <= time && start - before <= FEED.bufferSliver))) return true;
    before = end;
  }
  return false;
}

// A position past the cursor is a seek: conversion restarts there. So is a position behind it
// whose media is not buffered: a seek back into a gap that an earlier seek forward left, which the
// feed would otherwise never fill. A position far behind whose media is buffered all the way to
// the cursor keeps it, as when playback stalls while the pieces ahead of it are appended, which
// would otherwise convert the same pieces again and again; so does a small step back.
export function moveCursor(cursor: number, position: number, buffered: BufferedRanges): number {
  if (position > cursor + FEED.aheadOfCursor) return position;
  if (position < cursor && !holds(buffered, position)) return position;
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

// Where a file cut short runs out, from the last piece's media end: null when the media reaches
// (about) the duration, as a whole file's does.
export function cutShortEnd(mediaEnd: number | null, duration: number): number | null {
  return mediaEnd !== null && mediaEnd < duration - FEED.cutShortBy ? mediaEnd : null;
}

// True once playback stands at (or was sought past) the end of a file cut short: nothing more can
// be made, and the player would wait for ever.
export function ranOut(position: number, cutEnd: number | null): boolean {
  return cutEnd !== null && position >= cutEnd - FEED.runOutMargin;
}

// True when, while the piece from `from` is made, the position moves so far (a seek) that the next
// pass would start elsewhere and this piece would not hold the new position: its work is wasted and
// only delays the piece the seek waits for.
export function abandonsPiece(from: number, position: number, buffered: BufferedRanges): boolean {
  const next = moveCursor(from, position, buffered);
  return next !== from && (next < from || next >= from + FEED.pieceSeconds);
}
