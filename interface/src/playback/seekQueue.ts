// What the remux adapter tells the player about its source buffer.
export interface BufferGate {
  // True while an append or a removal runs.
  updating(): boolean;
  // Settles once none runs.
  idle(): Promise<void>;
  // True when the buffer holds the media at `time`.
  holds(time: number): boolean;
  // A seek of the element has started for `time`, or has ended (null).
  seekMoved(time: number | null): void;
}

export type SeekableMedia = Pick<HTMLMediaElement, 'currentTime' | 'seeking'> &
  Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;

export interface SeekQueue {
  // Moves playback to `time`. Asked while a seek runs, it waits for that seek's end; of several
  // asked meanwhile only the last is made.
  seek(time: number): void;
  // Seeks again to where the element stands even though its seek has not finished: WebKit can leave
  // a seek hanging with the media there buffered, and only a new one lets it go on.
  seekAgain(): void;
  // Where playback is headed: the seek still waiting, else the element's position.
  target(): number;
  release(): void;
}

// WebKit's media pipeline has hung (a web-process deadlock inside a seek) when seeks came while one
// was still running or while the media source's buffer was taking an append, as a held arrow key
// or the stall watch could make them. So the player's own seeks go one at a time, each after the
// previous one's 'seeked' and never while the buffer updates.
export function createSeekQueue(media: SeekableMedia, gate: BufferGate | null = null): SeekQueue {
  let waiting: { time: number; again: boolean } | null = null;
  // One of ours has started and its 'seeked' has not come.
  let running = false;
  let blocked = false;
  let released = false;

  const apply = () => {
    if (released || blocked || waiting === null) return;
    // A seek of the element's own controls is waited for as well; its 'seeked' comes here too.
    if (!waiting.again && (running || media.seeking)) return;
    if (gate?.updating()) {
      blocked = true;
      void gate.idle().then(() => {
        blocked = false;
        apply();
      });
      return;
    }
    const { time } = waiting;
    waiting = null;
    running = true;
    media.currentTime = time;
    gate?.seekMoved(time);
  };
  const finished = () => {
    running = false;
    gate?.seekMoved(null);
    apply();
  };
  // The element's own controls seek without the queue.
  const started = () => gate?.seekMoved(media.currentTime);
  // A new source ends whatever seek ran, and that seek's 'seeked' never comes.
  const events = ['seeked', 'emptied'] as const;
  for (const name of events) media.addEventListener(name, finished);
  media.addEventListener('seeking', started);

  return {
    seek(time) {
      waiting = { time, again: false };
      apply();
    },
    seekAgain() {
      waiting = { time: waiting?.time ?? media.currentTime, again: true };
      apply();
    },
    target: () => waiting?.time ?? media.currentTime,
    release() {
      released = true;
      for (const name of events) media.removeEventListener(name, finished);
      media.removeEventListener('seeking', started);
    },
  };
}
