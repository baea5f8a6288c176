import { describe, expect, it } from 'vitest';
import { withinPageSize } from './pageSize';

describe('withinPageSize', () => {
  const letters = ['a', 'b', 'c', 'd'];
  it.each([
    ['a page as large as asked', 4, ['a', 'b', 'c', 'd']],
    ['a short page', 10, ['a', 'b', 'c', 'd']],
    ['a page larger than asked', 2, ['a', 'b']],
    ['a page of one', 1, ['a']],
    ['no room at all', 0, []],
  ])('%s keeps the first elements in order', (_case, pageSize, kept) => {
    expect(withinPageSize(letters, pageSize)).toEqual(kept);
  });
});
