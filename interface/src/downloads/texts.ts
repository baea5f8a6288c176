// Every text of the download manager and of the views over it, in one place.
export const DOWNLOAD_TEXTS = {
  needsSignIn: 'برای دانلود ابتدا وارد حساب کاربری شوید.',
  needsSubscription: 'برای دانلود فیلم و سریال به اشتراک فعال نیاز دارید.',
  interrupted: 'دانلود متوقف شده است؛ دوباره تلاش کنید.',
  transferFailed: 'دانلود فایل انجام نشد. دوباره تلاش کنید.',
  itemMissing: 'فایل دانلودی پیدا نشد.',
  fileNoLongerOffered: 'فایل این فیلم دیگر برای دانلود در دسترس نیست.',
  // Outside the desktop app there is nowhere to keep a file.
  noFileService: 'دانلود فقط در برنامهٔ دسکتاپ سیناوو ممکن است.',
  fileServiceFailed: 'دسترسی به پوشهٔ دانلودها ممکن نشد.',
} as const;

export const DOWNLOAD_BUTTON_TEXTS = {
  label: 'دانلود',
  filmLabel: 'دانلود فیلم',
  episodeLabelPrefix: 'دانلود قسمت ',
  sheetHeading: 'انتخاب کیفیت دانلود',
  closeSheet: 'بستن انتخاب کیفیت دانلود',
  seasonPrefix: 'فصل ',
  episodeInfix: '، قسمت ',
  separator: ' · ',
  downloaded: 'دانلود شده',
  inList: 'در فهرست دانلودها',
  rowLabelPrefix: 'دانلود ',
  rowLabelInfix: '، ',
  startFailedTitle: 'دانلود شروع نشد',
  startFailedFallback: 'لطفاً دوباره تلاش کنید.',
  folderNote: 'در اندروید، پوشهٔ Download یا زیرپوشهٔ دلخواه خود را انتخاب کنید.',
} as const;

export const DOWNLOADS_TAB_TEXTS = {
  kicker: 'تماشا بدون اینترنت',
  heading: 'دانلودهای من',
  chooseFolder: 'تغییر پوشه ذخیره دانلودها',
  emptyHeading: 'هنوز چیزی دانلود نکرده‌اید',
  emptyText: 'فیلم یا قسمت سریال را از صفحهٔ جزئیات دانلود کنید و بعداً بدون اینترنت همین‌جا تماشا کنید.',
} as const;

export const DOWNLOAD_CARD_TEXTS = {
  film: 'فیلم',
  seasonPrefix: 'فصل ',
  episodePrefix: 'قسمت ',
  separator: ' · ',
  completed: 'آمادهٔ پخش آفلاین',
  paused: 'دانلود متوقف شده',
  failed: 'دانلود ناموفق بود',
  percentSign: '٪',
  of: ' از ',
  writtenSuffix: ' دانلود شده',
  starting: 'در حال شروع دانلود…',
  deleteLabelPrefix: 'حذف دانلود ',
  deleteTitle: 'حذف دانلود',
  deleteMessage: 'فایل ذخیره‌شده هم حذف شود؟',
  cancel: 'انصراف',
  delete: 'حذف',
  playOffline: 'پخش آفلاین',
  playOfflineLabelPrefix: 'پخش آفلاین ',
  pauseLabel: 'توقف دانلود',
  resumeLabel: 'ادامه دانلود',
  pause: 'توقف',
  resume: 'ادامه دانلود',
  working: 'لطفاً صبر کنید…',
  actionFailedTitle: 'مدیریت دانلود',
  actionFailedFallback: 'دوباره تلاش کنید.',
} as const;

export const OFFLINE_PLAYER_TEXTS = {
  preparing: 'در حال آماده‌سازی پخش آفلاین…',
  notReady: 'فایل دانلودشده پیدا نشد یا هنوز آماده نیست.',
  // The watch screen's message without its advice: here there is no other quality to choose.
  unplayable: 'این نسخهٔ ویدئو قابل پخش نیست.',
  back: 'بازگشت به دانلودها',
} as const;
