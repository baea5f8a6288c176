// Persian messages of the transport; screens show them as they are.
export const TRANSPORT_TEXTS = {
  invalidResponse: 'پاسخ نامعتبر از سرور دریافت شد.',
  requestFailed: 'درخواست انجام نشد.',
  timeout: 'زمان پاسخگویی سرور به پایان رسید.',
  network: 'ارتباط با سرور برقرار نشد.',
  subtitleAddress: 'آدرس زیرنویس معتبر نیست.',
  subtitleDenied: 'دسترسی به زیرنویس امکان‌پذیر نیست.',
  subtitleFailed: 'زیرنویس بارگذاری نشد.',
  subtitleTimeout: 'زمان دریافت زیرنویس به پایان رسید.',
  playbackAddress: 'آدرس پخش معتبر نیست.',
} as const;
