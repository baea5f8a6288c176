import { MEDIA_CARD_TEXTS } from './texts';

export interface MediaCardItem {
  id: number | string;
  slug: string;
  title: string;
  persianTitle: string | null;
  posterUrl: string | null;
  imdbRating: number | null;
  releaseDate: string | null;
  type: string;
}

export function cardTitle(item: MediaCardItem): string {
  return item.persianTitle ? item.persianTitle : item.title;
}

export function cardMeta(item: MediaCardItem): string {
  const year = item.releaseDate ? item.releaseDate.slice(0, 4) : MEDIA_CARD_TEXTS.noYear;
  const kind = item.type === 'movie' ? MEDIA_CARD_TEXTS.movie : MEDIA_CARD_TEXTS.series;
  return `${year}${MEDIA_CARD_TEXTS.separator}${kind}`;
}

export function cardRating(rating: number | null): string | null {
  return rating === null ? null : rating.toFixed(1);
}

export function cardLabel(item: MediaCardItem): string {
  return `${MEDIA_CARD_TEXTS.viewPrefix}${item.title}`;
}
