import { describe, expect, it } from 'vitest';
import { createStallWatch, type MediaLike, type StallSeeks } from './mediaStall';

function ranges(...pairs: [number, number][]): TimeRanges {
  return {
    length: pairs.length,
    start: (i: number) => pairs[i]?.[0] ?? NaN,
    end: (i: number) => pairs[i]?.[1] ?? NaN,
  };
}

// A media element and the seeks the watch asks of the player's queue.
function fakeMedia(state: { buffered: TimeRanges; time: number; paused?: boolean; readyState?: number }) {
  const seeks: number[] = [];
  const media: MediaLike = {
    buffered: state.buffered,
    paused: state.paused ?? false,
    readyState: state.readyState ?? 1,
    get currentTime() {
      return state.time;
    },
  };
  const queue: StallSeeks = {
    seek: (time) => {
      seeks.push(time);
      state.time = time;
    },
    seekAgain: () => seeks.push(state.time),
  };
  return { media, queue, seeks };
}

describe('createStallWatch', () => {
  it.each([
    ['a short gap before the first frame', ranges([0.105, 36]), 0, [0.105]],
    ['a gap of a second or more, which is not a start gap', ranges([1.5, 36]), 0, []],
    ['nothing buffered', ranges(), 0, []],
    ['a position already in the media', ranges([0.105, 36]), 0.2, []],
  ])('steps over the start gap only for %s', (_case, buffered, time, expected) => {
    const { media, queue, seeks } = fakeMedia({ buffered, time });
    createStallWatch(media, queue, () => 0)();
    expect(seeks).toEqual(expected);
  });

  it('seeks again to a position that stands still with media buffered ahead, once per limit', () => {
    let clock = 0;
    const { media, queue, seeks } = fakeMedia({ buffered: ranges([0.105, 36]), time: 0.105 });
    const check = createStallWatch(media, queue, () => clock);
    for (; clock <= 1250; clock += 250) check();
    expect(seeks).toEqual([]);
    for (; clock <= 2750; clock += 250) check();
    expect(seeks).toEqual([0.105]);
    check();
    expect(seeks).toEqual([0.105, 0.105]);
  });

  it.each([
    ['paused', { paused: true }],
    ['playing', { readyState: 4 }],
    ['waiting for media not yet buffered', { buffered: ranges([0, 10.5]) }],
  ])('leaves a position that stands still while %s', (_case, overrides) => {
    let clock = 0;
    const { media, queue, seeks } = fakeMedia({ buffered: ranges([0, 36]), time: 10, ...overrides });
    const check = createStallWatch(media, queue, () => clock);
    for (; clock <= 5000; clock += 250) check();
    expect(seeks).toEqual([]);
  });

  it('starts its count again while the position moves', () => {
    let clock = 0;
    const state = { buffered: ranges([0, 36]), time: 5 };
    const { media, queue, seeks } = fakeMedia(state);
    const check = createStallWatch(media, queue, () => clock);
    for (; clock <= 5000; clock += 250) {
      state.time += clock % 1000 === 0 ? 0.25 : 0;
      check();
    }
    expect(seeks).toEqual([]);
  });
});
