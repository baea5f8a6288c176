import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  activeSearchFilterCount,
  DEFAULT_SEARCH_FILTERS,
  freshSearchFilters,
  toggledValue,
  withFilter,
  yearBound,
  type SearchFilters,
} from './searchFilters';
import {
  addSearchHistory,
  clearSearchHistory,
  getSearchHistory,
  historyWithTerm,
  parseSearchHistory,
} from './searchHistory';
import { quickTerm, searchBody, settledTerm, submittedTerm, type SearchBodyInput } from './searchTerm';
import { useSearchTerm } from './useSearchTerm';

describe('activeSearchFilterCount', () => {
  it.each<[string, Partial<SearchFilters>, number]>([
    ['the default set', {}, 0],
    ['a type', { type: 'series' }, 1],
    ['the default sort named again', { sort: '-published_at' }, 0],
    ['another sort', { sort: 'title' }, 1],
    ['two genres and a country', { genres: ['drama', 'crime'], countries: ['ایران'] }, 3],
    ['age ratings', { ageRatings: ['PG', 'R'] }, 2],
    ['every scalar', { yearFrom: 1990, yearTo: 2000, minImdbRating: 7, hasDub: true, hasSubtitle: true }, 5],
    ['zero bounds and rating count as not set', { yearFrom: 0, yearTo: 0, minImdbRating: 0 }, 0],
    [
      'everything at once',
      { type: 'movie', sort: '-title', genres: ['a'], countries: ['b'], ageRatings: ['c'], yearFrom: 1, hasDub: true },
      7,
    ],
  ])('%s counts %i', (_case, change, count) => {
    expect(activeSearchFilterCount({ ...DEFAULT_SEARCH_FILTERS, ...change })).toBe(count);
  });

  it('gives every screen its own fresh copy of the default set', () => {
    const first = freshSearchFilters();
    (first.genres as string[]).push('drama');
    expect(freshSearchFilters().genres).toEqual([]);
    expect(DEFAULT_SEARCH_FILTERS.genres).toEqual([]);
    expect(Object.keys(freshSearchFilters()).sort()).toEqual(['ageRatings', 'countries', 'genres', 'sort']);
  });
});

describe('filter edits', () => {
  it('toggles a list value off when present and appends it otherwise', () => {
    expect(toggledValue(['drama', 'crime'], 'drama')).toEqual(['crime']);
    expect(toggledValue(['crime'], 'drama')).toEqual(['crime', 'drama']);
  });

  it('drops a field set to absent and keeps the rest', () => {
    const set = withFilter(freshSearchFilters(), 'yearFrom', 1990);
    expect(set.yearFrom).toBe(1990);
    expect('yearFrom' in withFilter(set, 'yearFrom', undefined)).toBe(false);
  });

  it.each([
    ['', undefined],
    ['1999', 1999],
    ['۱۳۹۹', 1399],
    ['٢٠٠١', 2001],
    ['19x9', 199],
    ['abc', undefined],
    ['202512', 2025],
  ])('reads the year field %j as %j', (text, bound) => {
    expect(yearBound(text)).toBe(bound);
  });
});

describe('search history', () => {
  beforeEach(() => window.localStorage.clear());

  it.each<[string, string | null, string[]]>([
    ['a missing value', null, []],
    ['a list of strings', '["b","a"]', ['b', 'a']],
    ['broken JSON', '["b"', []],
    ['an object', '{"0":"a"}', []],
    ['a list with a number', '["a",1]', []],
    ['a bare string', '"a"', []],
  ])('reads %s', (_case, stored, history) => {
    expect(parseSearchHistory(stored)).toEqual(history);
  });

  it('puts a term first, removes its older copies and keeps eight', () => {
    expect(historyWithTerm(['a', 'matrix', 'b', 'matrix'], 'matrix')).toEqual(['matrix', 'a', 'b']);
    const full = ['t8', 't7', 't6', 't5', 't4', 't3', 't2', 't1'];
    expect(historyWithTerm(full, 't9')).toEqual(['t9', 't8', 't7', 't6', 't5', 't4', 't3', 't2']);
  });

  it('keeps the list under its storage key across add, read and clear', async () => {
    window.localStorage.setItem('cinavo.search-history', 'not json');
    expect(await getSearchHistory()).toEqual([]);
    await addSearchHistory('matrix');
    await addSearchHistory('inception');
    await addSearchHistory('matrix');
    expect(window.localStorage.getItem('cinavo.search-history')).toBe('["matrix","inception"]');
    expect(await getSearchHistory()).toEqual(['matrix', 'inception']);
    await clearSearchHistory();
    expect(window.localStorage.getItem('cinavo.search-history')).toBeNull();
  });
});

describe('typed term', () => {
  it.each([
    ['  matrix  ', 'matrix', 'matrix'],
    ['abc', 'abc', null],
    [' abc ', 'abc', null],
    ['abcd', 'abcd', 'abcd'],
    ['ماتر', 'ماتر', 'ماتر'],
    ['', '', null],
  ])('%j settles on %j with the quick term %j', (typed, settled, quick) => {
    expect(settledTerm(typed)).toBe(settled);
    expect(quickTerm(settledTerm(typed))).toBe(quick);
  });

  it.each([
    ['abc', null],
    ['  abc  ', null],
    [' matrix ', 'matrix'],
  ])('submitting %j takes %j', (text, taken) => {
    expect(submittedTerm(text)).toBe(taken);
  });

  describe('settling', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('settles 350 ms after the last change, each change restarting the wait', () => {
      const { result } = renderHook(() => useSearchTerm());
      act(() => result.current.type(' mat'));
      act(() => vi.advanceTimersByTime(300));
      act(() => result.current.type(' matrix '));
      act(() => vi.advanceTimersByTime(349));
      expect(result.current.settled).toBe('');
      act(() => vi.advanceTimersByTime(1));
      expect(result.current.settled).toBe('matrix');
      expect(result.current.typed).toBe(' matrix ');
    });

    it('takes a submitted term at once', () => {
      const { result } = renderHook(() => useSearchTerm());
      act(() => result.current.settleNow('inception'));
      expect([result.current.typed, result.current.settled]).toEqual(['inception', 'inception']);
    });
  });
});

describe('what the search body shows', () => {
  const idle: SearchBodyInput = { settled: '', historyCount: 0, activeFilters: 0, firstLoad: false, failed: false };
  it.each<[string, Partial<SearchBodyInput>, ReturnType<typeof searchBody>]>([
    ['nothing at all', {}, 'prompt'],
    ['a history and nothing typed', { historyCount: 2 }, 'history'],
    ['a history while a filter is active', { historyCount: 2, activeFilters: 1, firstLoad: true }, 'loading'],
    ['a history while a filter is active, loaded', { historyCount: 2, activeFilters: 1 }, 'results'],
    ['a first load', { settled: 'matrix', firstLoad: true }, 'loading'],
    ['a failure', { settled: 'matrix', failed: true }, 'error'],
    ['a quick term', { settled: 'matrix' }, 'results'],
    ['three letters', { settled: 'abc' }, 'short-term'],
    ['three letters and a filter', { settled: 'abc', activeFilters: 1 }, 'results'],
    ['three letters and a history', { settled: 'abc', historyCount: 3 }, 'short-term'],
  ])('%s', (_case, change, body) => {
    expect(searchBody({ ...idle, ...change })).toBe(body);
  });
});
