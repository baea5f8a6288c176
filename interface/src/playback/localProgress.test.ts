import { afterEach, describe, expect, it } from 'vitest';
import { getLocalProgress, saveLocalProgress, type LocalProgressEntry } from './localProgress';

const KEY = 'cinavo.local-progress';

function entry(slug: string, extra: Partial<LocalProgressEntry> = {}): LocalProgressEntry {
  return { slug, title: slug, position: 10, duration: 100, updatedAt: '2026-12-13T23:04:51.000Z', ...extra };
}

afterEach(() => window.localStorage.clear());

describe('local progress', () => {
  it.each([
    ['nothing stored', null],
    ['text that is not JSON', '{oops'],
    ['JSON that is not a list', '{"slug":"a"}'],
  ])('reads %s as an empty list', async (_case, stored) => {
    if (stored !== null) window.localStorage.setItem(KEY, stored);
    expect(await getLocalProgress()).toEqual([]);
  });

  it('leaves out entries without the stored shape', async () => {
    window.localStorage.setItem(KEY, JSON.stringify([entry('a'), { slug: 'b' }, null, entry('c', { season: 2 })]));
    expect((await getLocalProgress()).map((e) => e.slug)).toEqual(['a', 'c']);
  });

  it('keeps one entry per title, newest first, at most 20, without absent episode numbers', async () => {
    for (let i = 0; i < 22; i += 1) await saveLocalProgress(entry(`t${i}`));
    await saveLocalProgress(entry('t15', { season: 1, episode: 3 }));
    const list = await getLocalProgress();
    expect(list).toHaveLength(20);
    expect(list.slice(0, 3).map((e) => e.slug)).toEqual(['t15', 't21', 't20']);
    expect(list.filter((e) => e.slug === 't15')).toHaveLength(1);
    const stored = JSON.parse(window.localStorage.getItem(KEY) ?? '[]') as object[];
    expect(Object.keys(stored[1] ?? {})).toEqual(['slug', 'title', 'position', 'duration', 'updatedAt']);
    expect(stored[0]).toMatchObject({ season: 1, episode: 3 });
  });
});
