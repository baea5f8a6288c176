import { CATALOG_TEXTS } from './catalogTexts';

// One path segment: every reserved character, a slash included, is percent-encoded. URL parsing
// still folds "." and ".." segments, so a value made of them (or an empty one) would address
// another endpoint; it is refused before anything is sent.
export function encodedSegment(value: string): string {
  if (value === '' || value === '.' || value === '..') throw new Error(CATALOG_TEXTS.invalidAddress);
  return encodeURIComponent(value);
}

// The favourite calls insert the slug as it is, so a slash makes two segments; each segment is
// still encoded, so that a query, a fragment or a dot segment cannot ride along.
export function segmentedPath(value: string): string {
  return value.split('/').map(encodedSegment).join('/');
}
