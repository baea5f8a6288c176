import { describe, expect, it } from 'vitest';
import {
  abandonsPiece,
  bufferedThrough,
  cutShortEnd,
  evictionEnd,
  holds,
  moveCursor,
  ranOut,
  wantsPiece,
  type BufferedRanges,
} from './feedRules';

// The adapter's passes against a file with key frames every 3 seconds, whose first frame shows at
// 0.105 s, as the generated sample does: each pass reads the position, moves the cursor and
// converts at most one piece; what is appended joins the buffered ranges.
function feed(positions: readonly number[], duration = 120) {
  let cursor = 0;
  let buffered: [number, number][] = [];
  const converted: number[] = [];
  for (const position of positions) {
    cursor = moveCursor(cursor, position, buffered);
    if (!wantsPiece(cursor, position, duration)) continue;
    const start = Math.floor(cursor / 3) * 3;
    const end = Math.min(start + 12, duration);
    converted.push(start);
    buffered = [...buffered, [Math.max(start, 0.105), end] as [number, number]]
      .sort((a, b) => a[0] - b[0])
      .reduce<[number, number][]>((merged, range) => {
        const last = merged[merged.length - 1];
        if (last && range[0] <= last[1]) last[1] = Math.max(last[1], range[1]);
        else merged.push([...range]);
        return merged;
      }, []);
    cursor = end;
  }
  return { converted, cursor };
}

describe('feeding', () => {
  it('converts each piece once while playback stalls before its first frame', () => {
    // Fifty passes at 0 s: once the cursor ran past 35 s the old rule took it back to 0 and the
    // same three pieces were converted and appended over and over.
    expect(feed(Array(50).fill(0)).converted).toEqual([0, 12, 24]);
  });

  it('converts each piece once while playback runs on', () => {
    const positions = Array.from({ length: 400 }, (_, pass) => pass * 0.25);
    expect(feed(positions).converted).toEqual([0, 12, 24, 36, 48, 60, 72, 84, 96, 108]);
  });

  it('fills the gap that a seek back leaves behind an earlier seek forward', () => {
    // From the start to 96, whose piece starts at its key frame at 96; then back to 93, which
    // nothing converted and which is only a few seconds behind the cursor.
    const positions = [...Array.from({ length: 4 }, () => 0), ...Array.from({ length: 4 }, () => 96)];
    const gap = [...positions, ...Array.from({ length: 4 }, () => 93)];
    expect(feed(gap).converted).toEqual([...feed(positions).converted, 93, 105, 117]);
  });

  it('starts again at a seek far back into media no longer buffered', () => {
    const positions = [...Array.from({ length: 20 }, () => 100), ...Array.from({ length: 20 }, () => 40)];
    expect(feed(positions).converted).toEqual([99, 111, 39, 51, 63]);
  });
});

describe('the cursor', () => {
  it.each([
    // [cursor, position, next cursor]
    [40, 40.5, 40],
    [40, 41, 40],
    [40, 41.01, 41.01],
    [40, 90, 90],
    [40, 39.5, 39.5],
    [40, 5.01, 5.01],
    [40, 4.99, 4.99],
  ])('at %d with playback at %d and nothing buffered moves to %d', (cursor, position, next) => {
    expect(moveCursor(cursor, position, [])).toBe(next);
  });

  it.each<[string, BufferedRanges, number]>([
    ['buffered from the position to the cursor', [[0.105, 40]], 40],
    [
      'buffered in pieces with slivers between them',
      [
        [0.105, 12],
        [12.02, 24],
        [24.5, 39.9],
      ],
      40,
    ],
    [
      'a hole between the position and the cursor',
      [
        [0.105, 12],
        [24, 40],
      ],
      0,
    ],
    ['buffered only up to part of the way', [[0.105, 30]], 0],
  ])('far behind the cursor with %s', (_case, buffered, next) => {
    expect(moveCursor(40, 0, buffered)).toBe(next);
  });

  it('moves to a seek landing just before a stretch that follows missing media', () => {
    // A seek forward made the stretch from the key frame at 48.021 (its first picture shows at 48.1).
    expect(
      moveCursor(60, 47.43, [
        [0, 18],
        [48.1, 84],
      ]),
    ).toBe(47.43);
  });

  it.each([
    // [cursor, position, duration, converts]
    [0, 0, 120, true],
    [24.9, 0, 120, true],
    [25, 0, 120, false],
    [120, 110, 120, false],
  ])('at %d with playback at %d of %d converts: %s', (cursor, position, duration, converts) => {
    expect(wantsPiece(cursor, position, duration)).toBe(converts);
  });

  it('removes media more than a minute behind, once playback has passed a minute', () => {
    expect([evictionEnd(60), evictionEnd(61), evictionEnd(200)]).toEqual([null, 1, 140]);
  });
});

describe('buffered media', () => {
  it.each<[string, BufferedRanges, number, boolean]>([
    [
      'inside a stretch',
      [
        [0, 18],
        [48.1, 84],
      ],
      50,
      true,
    ],
    ['at the end of the last stretch', [[0, 12]], 12, false],
    ['before the first picture, at the file start', [[0.105, 36]], 0, true],
    [
      'in a sliver between two pieces',
      [
        [0, 12],
        [12.02, 24],
      ],
      12.01,
      true,
    ],
    [
      'in a gap a piece left at its key frame',
      [
        [0, 3.1],
        [3.3, 6.3],
      ],
      3.2,
      true,
    ],
    [
      'just before a stretch whose piece before is missing',
      [
        [0, 18],
        [48.1, 84],
      ],
      48.05,
      false,
    ],
    [
      'well before that stretch',
      [
        [0, 18],
        [48.1, 84],
      ],
      47.43,
      false,
    ],
  ])('holds the time %s: %s', (_case, ranges, time, held) => {
    expect(holds(ranges, time)).toBe(held);
  });

  it.each<[BufferedRanges, number, number, boolean]>([
    [[], 0, 0, true],
    [[], 0, 5, false],
    [[[2, 10]], 0, 10, false],
    [[[0.5, 10]], 0, 10, true],
    [
      [
        [0, 4],
        [4.8, 10],
      ],
      1,
      10,
      true,
    ],
    [
      [
        [0, 4],
        [5.5, 10],
      ],
      1,
      10,
      false,
    ],
    [
      [
        [0, 4],
        [20, 30],
      ],
      22,
      30,
      true,
    ],
  ])('%j from %d to %d: %s', (ranges, from, to, held) => {
    expect(bufferedThrough(ranges, from, to)).toBe(held);
  });
});

// The last piece of a two-minute file (duration 120.021 in its header) says where its media runs out.
describe('the end of the media', () => {
  it.each<[string, number | null, number | null]>([
    ['a piece that is not the last', null, null],
    ['the whole file, its last frame a little short of the header', 119.998, null],
    ['a header rounded up by a second', 119.021, null],
    ['a file cut short at 21 s', 21.021, 21.021],
    ['a file cut short just over the slack', 118.02, 118.02],
  ])('%s: cut short at %s', (_case, mediaEnd, expected) => {
    expect(cutShortEnd(mediaEnd, 120.021)).toBe(expected);
  });

  it.each<[string, number, number | null, boolean]>([
    ['playing well before the cut', 15, 21.021, false],
    ['standing on the last frames', 20.6, 21.021, true],
    ['sought past the cut', 60, 21.021, true],
    ['at the end of a whole file, which is no failure', 120, null, false],
  ])('%s: ran out %s', (_case, position, cutEnd, expected) => {
    expect(ranOut(position, cutEnd)).toBe(expected);
  });
});

describe('a piece in the making', () => {
  it.each<[string, number, BufferedRanges, boolean]>([
    ['playback going on before it', 30, [[0.105, 36]], false],
    ['playback caught up with it', 36.5, [[0.105, 36]], false],
    ['a seek into the stretch it holds', 40, [[0.105, 36]], false],
    ['a seek past the stretch it holds', 80, [[0.105, 36]], true],
    ['a seek far back into media no longer buffered', 0, [[30, 36]], true],
    ['a seek back into media still buffered', 0.5, [[0.105, 36]], false],
  ])('from 36 with %s: abandoned %s', (_case, position, buffered, expected) => {
    expect(abandonsPiece(36, position, buffered)).toBe(expected);
  });
});
