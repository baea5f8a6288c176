import type { HomeSlide } from '../../client/catalog';
import { shownTitle, type Title } from '../../client/titles';

const RAIL_EDGE = 16;
const RAIL_GAP = 12;
const RAIL_CARD_MAX_WIDTH = 146;

// Two cards fill a narrow window; from a window of 336 upwards a card is 146 wide.
export function railCardWidth(windowWidth: number): number {
  return Math.min(RAIL_CARD_MAX_WIDTH, (windowWidth - 2 * RAIL_EDGE - RAIL_GAP) / 2);
}

export interface HomeRails {
  films: Title[];
  series: Title[];
}

// In the service's order. A title without a slug has no page to open, so no card stands for it.
export function splitRails(items: readonly Title[]): HomeRails {
  const openable = items.filter((item) => item.slug !== '');
  return {
    films: openable.filter((item) => item.type === 'movie'),
    series: openable.filter((item) => item.type === 'series'),
  };
}

export interface Featured {
  slug: string;
  name: string;
  overview: string | null;
  pictureUrl: string | null;
}

// Only the first slide is featured; its banner, else its title's backdrop, else no picture.
export function featuredFrom(slides: readonly HomeSlide[] | undefined): Featured | null {
  const first = slides?.[0];
  if (!first || first.title.slug === '') return null;
  const { title } = first;
  return {
    slug: title.slug,
    name: shownTitle(title),
    overview: title.overview,
    pictureUrl: first.bannerUrl || title.backdropUrl || null,
  };
}
