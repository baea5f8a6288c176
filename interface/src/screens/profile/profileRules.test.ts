import { describe, expect, it } from 'vitest';
import type { CurrentSubscription } from '../../client/subscription';
import type { LocalProgressEntry } from '../../playback/localProgress';
import {
  accessStatusText,
  amountText,
  continueWatchingRows,
  dateText,
  expiryText,
  progressText,
  showsBuyButton,
  watchParams,
} from './profileRules';

const active: CurrentSubscription = {
  isActive: true,
  remainingDays: 12,
  startsAt: null,
  endsAt: '2026-12-13T10:00:00Z',
};
const lapsed: CurrentSubscription = {
  isActive: false,
  remainingDays: 0,
  startsAt: null,
  endsAt: '2026-12-13T10:00:00Z',
};

describe('dates', () => {
  it.each([
    [null, 'ثبت نشده'],
    ['', 'ثبت نشده'],
    ['2026-12-13T10:00:00Z', '۲۲ آذر ۱۴۰۵'],
    ['soon', 'soon'],
  ])('%j shows %j', (value, text) => {
    expect(dateText(value)).toBe(text);
  });
});

describe('access card', () => {
  it.each<[string, string, boolean, CurrentSubscription | undefined, string, string | null, boolean]>([
    ['admin', 'admin', false, active, 'دسترسی مدیر', null, false],
    ['free access', 'user', true, active, 'دسترسی رایگان فعال', null, false],
    ['active', 'user', false, active, '۱۲ روز باقی‌مانده', 'اعتبار تا ۲۲ آذر ۱۴۰۵', true],
    ['vip without subscription', 'vip', false, undefined, 'اشتراک فعال ندارید', null, true],
    ['lapsed with an end date', 'user', false, lapsed, 'اشتراک فعال ندارید', 'اعتبار تا ۲۲ آذر ۱۴۰۵', true],
  ])('%s', (_case, role, freeAccess, subscription, status, expiry, buy) => {
    const facts = { role, freeAccess, subscription };
    expect([accessStatusText(facts), expiryText(facts), showsBuyButton(facts)]).toEqual([status, expiry, buy]);
  });
});

describe('purchase amount', () => {
  it.each([
    ['USD', 499, 19_900_000, '۴٫۹۹ دلار'],
    ['USD', 1000, 19_900_000, '۱۰ دلار'],
    ['USD', null, 19_900_000, '۱۹٬۹۰۰٬۰۰۰ ریال'],
    ['IRR', 499, 1_990_000, '۱٬۹۹۰٬۰۰۰ ریال'],
  ] as const)('%s with %s cents and %s rials reads %j', (currency, amountUsdCents, amountIrr, text) => {
    expect(amountText({ currency, amountUsdCents, amountIrr })).toBe(text);
  });
});

function entry(slug: string, position: number, duration = 100, extra: Partial<LocalProgressEntry> = {}) {
  return { slug, title: slug, position, duration, updatedAt: '', ...extra };
}

describe('continue watching', () => {
  it('lists the first five entries with a position, in stored order', () => {
    const entries = [entry('a', 1), entry('zero', 0), ...['b', 'c', 'd', 'e', 'f', 'g'].map((slug) => entry(slug, 5))];
    expect(continueWatchingRows(entries).map((row) => row.slug)).toEqual(['a', 'b', 'c', 'd', 'e']);
  });

  it.each([
    [30, 0, 'شروع تماشا'],
    [30, -1, 'شروع تماشا'],
    [130, 100, '۱۰۰٪ تماشا شده'],
    [1, 3, '۳۳٪ تماشا شده'],
    [50, 200, '۲۵٪ تماشا شده'],
  ])('position %d of %d reads %j', (position, duration, text) => {
    expect(progressText({ position, duration })).toBe(text);
  });

  it.each([
    [{}, { slug: 's' }],
    [
      { season: 2, episode: 5 },
      { slug: 's', season: '2', episode: '5' },
    ],
    [
      { season: 0, episode: 3 },
      { slug: 's', episode: '3' },
    ],
  ])('opens the watch screen with %j', (extra, params) => {
    expect(watchParams(entry('s', 1, 1, extra))).toEqual(params);
  });
});
