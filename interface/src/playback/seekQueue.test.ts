import { describe, expect, it } from 'vitest';
import { createSeekQueue, type BufferGate, type SeekableMedia } from './seekQueue';

// A media element whose seeks run until the test ends them, as WebKit's do until 'seeked'.
function fakeMedia() {
  const target = new EventTarget();
  const seeks: number[] = [];
  let time = 0;
  let seeking = false;
  const media: SeekableMedia = {
    get currentTime() {
      return time;
    },
    set currentTime(value: number) {
      seeks.push(value);
      time = value;
      seeking = true;
    },
    get seeking() {
      return seeking;
    },
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
  };
  const finishSeek = () => {
    seeking = false;
    target.dispatchEvent(new Event('seeked'));
  };
  // A seek of the element's own controls, which the queue does not make.
  const seekNatively = (value: number) => {
    time = value;
    seeking = true;
    target.dispatchEvent(new Event('seeking'));
  };
  // A new source: the load ends the seek without a 'seeked'.
  const empty = () => {
    seeking = false;
    target.dispatchEvent(new Event('emptied'));
  };
  return { media, seeks, finishSeek, seekNatively, empty };
}

function fakeGate() {
  let updating = false;
  let wake: () => void = () => undefined;
  const moves: (number | null)[] = [];
  const gate: BufferGate = {
    updating: () => updating,
    idle: () => new Promise((resolve) => (wake = resolve)),
    holds: () => false,
    seekMoved: (time) => moves.push(time),
  };
  return {
    gate,
    moves,
    start: () => (updating = true),
    end: async () => {
      updating = false;
      wake();
      await Promise.resolve();
    },
  };
}

describe('the seek queue', () => {
  it('collapses a held arrow key, ten seeks of 10 s in a second, into the first and the last target', () => {
    const { media, seeks, finishSeek } = fakeMedia();
    const queue = createSeekQueue(media);
    for (let press = 0; press < 10; press++) queue.seek(queue.target() + 10);
    expect(seeks).toEqual([10]);
    finishSeek();
    expect(seeks).toEqual([10, 100]);
    finishSeek();
    expect(seeks).toEqual([10, 100]);
  });

  it('waits for a seek of the native controls to end', () => {
    const { media, seeks, finishSeek, seekNatively } = fakeMedia();
    const queue = createSeekQueue(media);
    seekNatively(40);
    queue.seek(50);
    expect(seeks).toEqual([]);
    finishSeek();
    expect(seeks).toEqual([50]);
  });

  it('moves nothing while the source buffer updates, and seeks once it is idle', async () => {
    const { media, seeks } = fakeMedia();
    const buffer = fakeGate();
    const queue = createSeekQueue(media, buffer.gate);
    buffer.start();
    queue.seek(30);
    queue.seek(60);
    expect(seeks).toEqual([]);
    await buffer.end();
    expect(seeks).toEqual([60]);
  });

  it("tells the buffer where each seek runs and when it has ended, the native controls' too", () => {
    const { media, finishSeek, seekNatively, empty } = fakeMedia();
    const buffer = fakeGate();
    const queue = createSeekQueue(media, buffer.gate);
    queue.seek(30);
    finishSeek();
    seekNatively(70);
    empty();
    expect(buffer.moves).toEqual([30, null, 70, null]);
    queue.release();
  });

  it('starts afresh when the source goes, whose seek never ends', () => {
    const { media, seeks, empty } = fakeMedia();
    const queue = createSeekQueue(media);
    queue.seek(20);
    empty();
    queue.seek(5);
    expect(seeks).toEqual([20, 5]);
  });

  it.each<[string, number | null, number[]]>([
    ['where it stands', null, [12, 12]],
    ['to the target still waiting', 40, [12, 40]],
  ])('seeks again through a hanging seek %s', (_case, waiting, expected) => {
    const { media, seeks } = fakeMedia();
    const queue = createSeekQueue(media);
    queue.seek(12);
    if (waiting !== null) queue.seek(waiting);
    queue.seekAgain();
    expect(seeks).toEqual(expected);
  });

  it('seeks again only once the buffer is idle', async () => {
    const { media, seeks } = fakeMedia();
    const buffer = fakeGate();
    const queue = createSeekQueue(media, buffer.gate);
    queue.seek(12);
    buffer.start();
    queue.seekAgain();
    expect(seeks).toEqual([12]);
    await buffer.end();
    expect(seeks).toEqual([12, 12]);
  });

  it('reports the waiting target, else the position', () => {
    const { media, finishSeek } = fakeMedia();
    const queue = createSeekQueue(media);
    queue.seek(10);
    expect(queue.target()).toBe(10);
    queue.seek(25);
    expect(queue.target()).toBe(25);
    finishSeek();
    finishSeek();
    expect(queue.target()).toBe(25);
  });

  it('does nothing more once released', () => {
    const { media, seeks, finishSeek } = fakeMedia();
    const queue = createSeekQueue(media);
    queue.seek(10);
    queue.seek(20);
    queue.release();
    finishSeek();
    expect(seeks).toEqual([10]);
  });
});
