// How far the feeding of a media source runs around the playback position, in seconds.
export const FEED = {
  passIntervalMs: 250,
  behindCursor: 35,
  aheadOfCursor: 1,
  lookAhead: 25,
  keepBehind: 60,
} as const;

// A position far behind the cursor or past it is a seek: conversion restarts there. Small steps
// back keep the cursor, since that media is still buffered.
export function moveCursor(cursor: number, position: number): number {
  return position < cursor - FEED.behindCursor || position > cursor + FEED.aheadOfCursor ? position : cursor;
}

export function wantsPiece(cursor: number, position: number, duration: number): boolean {
  return cursor < duration && cursor < position + FEED.lookAhead;
}

// The stretch to remove before an append, or null while playback is still in its first minute.
export function evictionEnd(position: number): number | null {
  return position > FEED.keepBehind ? position - FEED.keepBehind : null;
}
