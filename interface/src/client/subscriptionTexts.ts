// Persian messages of the subscription readers; screens show them as they are.
export const SUBSCRIPTION_TEXTS = {
  invalidPlanList: 'فهرست پلن‌ها و درگاه‌های پرداخت معتبر نیست.',
  invalidPlan: 'اطلاعات پلن اشتراک معتبر نیست.',
  invalidGatewayAddress: 'آدرس درگاه پرداخت معتبر نیست.',
  invalidPayment: 'اطلاعات پرداخت اشتراک معتبر نیست.',
  invalidPurchaseList: 'فهرست سابقه خرید اشتراک معتبر نیست.',
  invalidPurchase: 'اطلاعات سابقه خرید اشتراک معتبر نیست.',
} as const;
