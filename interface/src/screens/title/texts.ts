// Every text the title page shows.
export const TITLE_TEXTS = {
  watch: 'تماشا',
  favorite: 'علاقه‌مندی',
  noOverview: 'خلاصه‌ای ثبت نشده است.',
  seasonsHeading: 'فصل‌ها و قسمت‌ها',
  seasonPrefix: 'فصل ',
  episodePrefix: 'قسمت ',
  playEpisodePrefix: 'پخش قسمت ',
  genresHeading: 'ژانرها',
  noGenres: '—',
  actorsHeading: 'بازیگران',
  imdbPrefix: 'IMDb ',
  minutesSuffix: ' دقیقه',
  factsSeparator: ' · ',
  listSeparator: '، ',
} as const;
