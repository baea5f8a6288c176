import { describe, expect, it } from 'vitest';
import { byteRange, sizeOfContentRange } from './localRanges';

describe('byte ranges of a download', () => {
  it.each([
    [0, 1, 'bytes=0-0'],
    [1024, 2048, 'bytes=1024-2047'],
  ])('asks %i up to %i as a closed range', (start, end, header) => {
    expect(byteRange(start, end)).toBe(header);
  });

  it.each<[string | null, number | null]>([
    ['bytes 0-0/16777216', 16777216],
    ['bytes 100-199/200', 200],
    ['bytes */0', 0],
    ['bytes */5000', 5000],
    ['bytes 0-0/*', null],
    ['bytes 0-0', null],
    ['items 0-0/20', null],
    ['bytes 0-0/12x', null],
    ['', null],
    [null, null],
  ])('reads the size of %j as %j', (header, size) => {
    expect(sizeOfContentRange(header)).toBe(size);
  });
});
