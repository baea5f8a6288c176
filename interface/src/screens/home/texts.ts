// Every text the home screen shows.
export const HOME_TEXTS = {
  brandName: 'سیناوو',
  brandMarkLabel: 'لوگوی سیناوو',
  featuredEyebrow: 'پیشنهاد ویژه',
  featuredLabelPrefix: 'مشاهده ',
  featuredAction: 'مشاهده و پخش',
  latestFilms: 'آخرین فیلم‌ها',
  latestSeries: 'آخرین سریال‌ها',
} as const;
