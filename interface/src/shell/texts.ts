// Every text the shell shows, in one place.
export const TAB_LABELS = {
  index: 'خانه',
  catalog: 'دسته‌بندی‌ها',
  television: 'تلویزیون',
  search: 'جست‌وجو',
  downloads: 'دانلودها',
  profile: 'پروفایل',
} as const;

export const STATUS_TEXTS = {
  loading: 'در حال بارگذاری…',
  errorTitle: 'ارتباط برقرار نشد',
  errorMessage: 'دریافت اطلاعات ممکن نشد.',
  retry: 'تلاش دوباره',
  emptyTitle: 'موردی پیدا نشد.',
  emptyHint: 'فیلترها یا عبارت جست‌وجو را تغییر دهید.',
} as const;

export const MEDIA_CARD_TEXTS = {
  viewPrefix: 'مشاهده ',
  movie: 'فیلم',
  series: 'سریال',
  noYear: '—',
  separator: ' · ',
} as const;

export const NAVIGATION_TEXTS = {
  back: 'بازگشت',
} as const;

// The one button of an alert that names none.
export const ALERT_TEXTS = {
  ok: 'باشه',
} as const;
