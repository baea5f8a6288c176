// Every text the collection page shows.
export const COLLECTION_TEXTS = {
  defaultName: 'لیست من',
  empty: 'این لیست هنوز خالی است.',
  movie: 'فیلم',
  series: 'سریال',
} as const;
