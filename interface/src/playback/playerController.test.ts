import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPlayerController, gapTarget } from './playerController';

function timeRanges(ranges: readonly (readonly [number, number])[]): TimeRanges {
  return {
    length: ranges.length,
    start: (i: number) => ranges[i]?.[0] ?? NaN,
    end: (i: number) => ranges[i]?.[1] ?? NaN,
  };
}

// What the controller touches of a <video>: a media source's buffer fills in without any event.
class FakeVideo extends EventTarget {
  currentTime = 0;
  src = '';
  ranges: [number, number][] = [];
  get buffered(): TimeRanges {
    return timeRanges(this.ranges);
  }
  canPlayType = () => 'maybe';
  play = () => Promise.resolve();
  pause = () => undefined;
  load = () => undefined;
  removeAttribute = () => undefined;
}

describe('the gap ahead of the position', () => {
  it.each<[number, [number, number][], number | null]>([
    [0, [], null],
    [0, [[0.105, 12]], 0.105],
    [0, [[1.2, 12]], null],
    [5, [[0.105, 12]], null],
    [12, [[0.105, 12]], null],
    [
      79.5,
      [
        [0.105, 37],
        [80.1, 110],
      ],
      80.1,
    ],
    [
      50,
      [
        [0.105, 37],
        [80.1, 110],
      ],
      null,
    ],
  ])('at %d with %j buffered jumps to %s', (time, ranges, target) => {
    expect(gapTarget(time, timeRanges(ranges))).toBe(target);
  });
});

describe('a player over a media source', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('steps over the start gap once the first piece arrives, with no event to say so', async () => {
    const video = new FakeVideo();
    const events = { timeUpdate: vi.fn(), sourceLoad: vi.fn(), statusChange: vi.fn() };
    const player = createPlayerController(video as unknown as HTMLVideoElement, events);
    await player.replaceAsync({ uri: 'blob:cinavo://localhost/1', contentType: 'auto' });
    player.play();
    video.dispatchEvent(new Event('waiting'));
    await vi.advanceTimersByTimeAsync(1000);
    expect(video.currentTime).toBe(0);

    video.ranges = [[0.105, 36]];
    await vi.advanceTimersByTimeAsync(250);
    expect(video.currentTime).toBe(0.105);

    // Released, it leaves the element alone.
    player.release();
    video.currentTime = 0;
    await vi.advanceTimersByTimeAsync(1000);
    expect(video.currentTime).toBe(0);
  });
});
