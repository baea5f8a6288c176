import { describe, expect, it } from 'vitest';
import { abortUpdates } from './abortUpdates';

// A media source as the engine shows it while one buffer appends and another removes; the engine
// refuses to abort a removal, as the standard says it must.
function sourceWith(...updates: ('append' | 'remove' | null)[]) {
  const aborted: number[] = [];
  const sourceBuffers = updates.map((update, index) => ({
    updating: update !== null,
    abort() {
      if (update === 'remove') throw new DOMException('The object is in an invalid state.', 'InvalidStateError');
      aborted.push(index);
    },
  }));
  return { source: { readyState: 'open', sourceBuffers } as unknown as MediaSource, aborted };
}

describe('giving up a media source', () => {
  it('aborts every running append, past a removal that cannot be aborted', () => {
    const { source, aborted } = sourceWith('remove', 'append', null);
    expect(() => abortUpdates(source)).not.toThrow();
    expect(aborted).toEqual([1]);
  });
});
