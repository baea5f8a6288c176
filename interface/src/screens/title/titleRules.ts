import type { Title } from '../../client/titles';
import { TITLE_TEXTS } from './texts';

// Year, rating and running time, each only when present; a zero rating or duration is left out.
export function factParts(title: Pick<Title, 'releaseDate' | 'imdbRating' | 'durationMinutes'>): string[] {
  const parts: string[] = [];
  if (title.releaseDate) parts.push(title.releaseDate.slice(0, 4));
  if (title.imdbRating) parts.push(`${TITLE_TEXTS.imdbPrefix}${String(title.imdbRating)}`);
  if (title.durationMinutes) parts.push(`${String(title.durationMinutes)}${TITLE_TEXTS.minutesSuffix}`);
  return parts;
}

export function genreParts(title: Pick<Title, 'genres'>): string[] {
  return title.genres.length === 0 ? [TITLE_TEXTS.noGenres] : title.genres.map((genre) => genre.name);
}

// Null when the title has no actors: then the heading is not drawn either.
export function actorParts(title: Pick<Title, 'actors'>): string[] | null {
  return title.actors.length === 0 ? null : title.actors.map((actor) => actor.name);
}

export function canPlayFilm(title: Title): boolean {
  return title.type === 'movie' && title.downloads.length > 0;
}

// An entry that has not loaded counts as "not a favourite", so such a press adds.
export function wantedFavoriteState(current: boolean | undefined): boolean {
  return current !== true;
}
