export const TELEVISION_TEXTS = {
  heading: 'تلویزیون',
  searchPlaceholder: 'جست‌وجوی شبکه…',
  searchLabel: 'جست‌وجوی شبکه تلویزیونی',
  clearSearch: 'پاک کردن جست‌وجوی شبکه',
  allCategories: 'همه',
  categoryLabel: (name: string) => `دسته‌بندی ${name}`,
  loading: 'در حال دریافت شبکه‌ها…',
  loadingMore: 'در حال دریافت بیشتر…',
  noMatch: 'شبکه‌ای با این نام پیدا نشد.',
  noChannels: 'شبکه فعالی پیدا نشد.',
  live: 'زنده',
  playLabel: (name: string) => `پخش زنده ${name}`,
  noCategories: 'شبکه تلویزیونی',
};

export const LIVE_PLAYER_TEXTS = {
  preparing: 'در حال آماده‌سازی پخش زنده…',
  noStream: 'پخش فعالی برای این شبکه وجود ندارد.',
  unavailable: 'پخش زنده در دسترس نیست.',
  liveNow: '● پخش زنده',
  streamByPosition: (position: string) => `پخش ${position}`,
};
