// Well-formed service records of the subscription area, as the devapi sends them, for the reader
// tests to start from.
export const SAMPLE_PLAN = {
  id: '1',
  name: 'یک‌ماهه',
  duration_months: 1,
  price_irr: 1_990_000,
  price_usd_cents: 499,
  is_active: true,
};

export const SAMPLE_PAYMENT = {
  id: '9',
  plan_name: 'یک‌ماهه',
  duration_months: 1,
  amount_irr: 1_990_000,
  amount_usd_cents: null,
  currency: 'IRR',
  status: 'pending',
  reference_id: null,
  paid_at: null,
};

export const SAMPLE_PURCHASE = {
  id: '9',
  plan_name: 'یک‌ماهه',
  duration_months: 1,
  gateway: { driver: 'payping', name: 'پی‌پینگ' },
  amount_irr: 1_990_000,
  amount_usd_cents: null,
  currency: 'IRR',
  reference_id: 'CNV-1',
  purchased_at: '2026-12-01T10:00:00Z',
  starts_at: '2026-12-01T10:00:00Z',
  ends_at: '2026-12-31T10:00:00Z',
};
