import { describe, expect, it } from 'vitest';
import { mapTitle } from '../../client/titles';
import { featuredFrom, railCardWidth, splitRails } from './homeRules';

describe('railCardWidth', () => {
  it.each([
    [1280, 146],
    [336, 146],
    [335, 145.5],
    [300, 128],
  ])('a window %i wide gives cards of %d', (width, card) => {
    expect(railCardWidth(width)).toBe(card);
  });
});

describe('splitRails', () => {
  it('keeps the service order in each rail and leaves out titles with no page', () => {
    const items = [
      { slug: 's1', type: 'series' },
      { slug: 'f1', type: 'movie' },
      { slug: 'f2', type: 'Series' },
      { type: 'series' },
      { slug: 's2', type: 'series' },
      { slug: 'f1', type: 'movie' },
    ].map(mapTitle);
    const rails = splitRails(items);
    expect(rails.films.map((t) => t.slug)).toEqual(['f1', 'f2', 'f1']);
    expect(rails.series.map((t) => t.slug)).toEqual(['s1', 's2']);
  });
});

describe('featuredFrom', () => {
  const slide = (bannerUrl: string | null, movie: Record<string, unknown>) => ({ bannerUrl, title: mapTitle(movie) });

  it.each([
    ['no slides yet', undefined, null],
    ['an empty list', [], null],
    ['a first slide whose title has no slug', [slide('/b.png', {}), slide('/c.png', { slug: 'c' })], null],
    [
      'the banner first',
      [slide('/banner.png', { slug: 'a', title: 'A', persian_title: 'الف', backdrop_url: '/back.png', overview: 'o' })],
      { slug: 'a', name: 'الف', overview: 'o', pictureUrl: '/banner.png' },
    ],
    [
      'the backdrop without a banner',
      [slide(null, { slug: 'a', title: 'A', persian_title: '', backdrop_url: '/back.png' })],
      { slug: 'a', name: 'A', overview: null, pictureUrl: '/back.png' },
    ],
    [
      'no picture at all',
      [slide(null, { slug: 'a', title: 'A' })],
      { slug: 'a', name: 'A', overview: null, pictureUrl: null },
    ],
  ])('%s', (_case, slides, featured) => {
    expect(featuredFrom(slides)).toEqual(featured);
  });
});
