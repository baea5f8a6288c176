// Every text of the update check and its strip, in one place for reading and checking.
export const RELEASE_CHECK_TEXTS = {
  invalidListing: 'اطلاعات نسخه معتبر نیست.',
  checkFailed: 'بررسی نسخه از گیت‌هاب انجام نشد.',
  timeout: 'زمان بررسی نسخه به پایان رسید.',
  network: 'ارتباط با گیت‌هاب برقرار نشد.',
} as const;

export const UPDATE_STRIP_TEXTS = {
  appName: 'سیناوو',
  checking: 'در حال بررسی…',
  check: 'بررسی به‌روزرسانی',
  noticeTitle: (version: string) => `نسخهٔ جدید ${version} آماده است`,
  opening: 'در حال بازکردن…',
  download: 'دانلود نسخهٔ جدید',
  later: 'بعداً',
  openFailed: 'صفحهٔ دانلود باز نشد؛ دوباره تلاش کنید.',
  installHint: 'پس از دانلود، برنامه را ببندید و نسخهٔ جدید را نصب کنید.',
  checkFailed: 'بررسی نسخه انجام نشد؛ دوباره تلاش کنید.',
  upToDate: 'نسخهٔ شما به‌روز است.',
  noRelease: 'هنوز نسخه‌ای برای این دستگاه منتشر نشده است.',
} as const;
