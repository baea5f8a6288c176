import { describe, expect, it } from 'vitest';
import { mapTitle } from '../../client/titles';
import { actorParts, canPlayFilm, factParts, genreParts, wantedFavoriteState } from './titleRules';

describe('factParts', () => {
  it.each([
    [{ release_date: '2010-07-16', imdb_rating: 8 }, ['2010', 'IMDb 8']],
    [{ release_date: '2010-07-16', imdb_rating: 7.5, duration_minutes: 148 }, ['2010', 'IMDb 7.5', '148 دقیقه']],
    [{ imdb_rating: 0, duration_minutes: 0, release_date: '1999' }, ['1999']],
    [{ duration_minutes: 90 }, ['90 دقیقه']],
    [{ release_date: '' }, []],
    [{}, []],
  ])('%j reads %j', (raw, parts) => {
    expect(factParts(mapTitle(raw))).toEqual(parts);
  });
});

describe('genre and actor lines', () => {
  it.each([
    [{}, ['—'], null],
    [
      { genres: [{ name: 'درام' }, { name: 'جنایی' }], actors: [{ name: 'الف' }, { name: 'ب' }] },
      ['درام', 'جنایی'],
      ['الف', 'ب'],
    ],
  ])('%j', (raw, genres, actors) => {
    const title = mapTitle(raw);
    expect(genreParts(title)).toEqual(genres);
    expect(actorParts(title)).toEqual(actors);
  });
});

describe('canPlayFilm', () => {
  it.each([
    [{ type: 'movie', downloads: [{ audio_type: 'dubbed' }] }, true],
    [{ type: 'movie', downloads: [] }, false],
    [{ type: 'series', downloads: [{ season: 1 }] }, false],
  ])('%j → %s', (raw, playable) => {
    expect(canPlayFilm(mapTitle(raw))).toBe(playable);
  });
});

describe('wantedFavoriteState', () => {
  it.each([
    [undefined, true],
    [false, true],
    [true, false],
  ])('from %j the press asks for %s', (current, wanted) => {
    expect(wantedFavoriteState(current)).toBe(wanted);
  });
});
