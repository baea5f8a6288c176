// Every text the categories tab shows, in one place.
export const CATEGORIES_TEXTS = {
  loading: 'در حال دریافت دسته‌بندی‌ها…',
  heading: 'دسته‌بندی‌ها',
  intro: 'فیلم مورد علاقه‌تان را از میان مجموعه‌ها و ژانرهای مختلف پیدا کنید.',
  featuredSection: 'دسته‌بندی‌های ویژه',
  genreSection: 'ژانرها',
  countSuffix: ' فیلم',
  labelSeparator: '، ',
} as const;

export const CATEGORY_TEXTS = {
  notFound: 'این دسته‌بندی پیدا نشد.',
} as const;

export const CATALOG_SCREEN_TEXTS = {
  subtitle: 'فیلم‌های این دسته‌بندی',
  loadingMore: 'در حال دریافت بیشتر…',
  empty: 'عنوانی پیدا نشد.',
} as const;
