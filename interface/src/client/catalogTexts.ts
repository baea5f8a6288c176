// Persian messages of the catalogue readers; screens show them as they are.
export const CATALOG_TEXTS = {
  invalidFilterOptions: 'گزینه‌های فیلتر جست‌وجو معتبر نیستند.',
  invalidCategoryList: 'پاسخ دسته‌بندی‌ها معتبر نیست.',
  invalidCategory: 'دسته‌بندی معتبر نیست.',
  invalidCategoryShape: 'ساختار دسته‌بندی معتبر نیست.',
  // A payload the unchecked readers cannot index into (null where a list or object must be).
  invalidPayload: 'پاسخ نامعتبر از سرور دریافت شد.',
  // A slug or id that would step out of its path segment; refused before sending.
  invalidAddress: 'آدرس درخواست معتبر نیست.',
} as const;
