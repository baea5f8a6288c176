import type { CurrentSubscription } from '../../client/subscription';
import type { SubscriptionPurchase } from '../../client/subscriptionPurchases';
import type { LocalProgressEntry } from '../../playback/localProgress';
import type { RouteParams } from '../../shell/routes';
import { PROFILE_TEXTS as T } from './texts';

const DATE = new Intl.DateTimeFormat('fa-IR', { dateStyle: 'medium' });
const NUMBER = new Intl.NumberFormat('fa-IR');
const DOLLARS = new Intl.NumberFormat('fa-IR', { maximumFractionDigits: 2 });
const CONTINUE_WATCHING_ROWS = 5;

export function persianNumber(value: number): string {
  return NUMBER.format(value);
}

// A text that is not a date is shown as received rather than hidden.
export function dateText(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '') return T.notRecorded;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? value : DATE.format(date);
}

export interface AccessFacts {
  role: string;
  freeAccess: boolean;
  subscription: CurrentSubscription | undefined;
}

// Only admin is special here; a vip sees the subscription status like anyone else.
export function accessStatusText({ role, freeAccess, subscription }: AccessFacts): string {
  if (role === 'admin') return T.adminAccess;
  if (freeAccess) return T.freeAccess;
  if (subscription?.isActive) return `${persianNumber(subscription.remainingDays)}${T.daysLeftSuffix}`;
  return T.noSubscription;
}

export function expiryText({ role, freeAccess, subscription }: AccessFacts): string | null {
  if (freeAccess || role === 'admin' || !subscription?.endsAt) return null;
  return `${T.validUntilPrefix}${dateText(subscription.endsAt)}`;
}

export function showsBuyButton({ role, freeAccess }: AccessFacts): boolean {
  return !freeAccess && role !== 'admin';
}

export function amountText(purchase: Pick<SubscriptionPurchase, 'currency' | 'amountUsdCents' | 'amountIrr'>): string {
  if (purchase.currency === 'USD' && purchase.amountUsdCents !== null) {
    return `${DOLLARS.format(purchase.amountUsdCents / 100)}${T.dollars}`;
  }
  return `${NUMBER.format(purchase.amountIrr)}${T.rials}`;
}

export function purchaseLine(purchase: SubscriptionPurchase): string {
  return `${purchase.gatewayName}${T.separator}${T.boughtOn} ${dateText(purchase.purchasedAt)}`;
}

export function validityLine(purchase: SubscriptionPurchase): string {
  return `${T.validFromPrefix}${dateText(purchase.startsAt)}${T.validToInfix}${dateText(purchase.endsAt)}`;
}

export function continueWatchingRows(entries: readonly LocalProgressEntry[]): LocalProgressEntry[] {
  return entries.filter((entry) => entry.position > 0).slice(0, CONTINUE_WATCHING_ROWS);
}

export function progressText(entry: Pick<LocalProgressEntry, 'position' | 'duration'>): string {
  if (entry.duration <= 0) return T.startWatching;
  const percent = Math.min(100, Math.round((entry.position / entry.duration) * 100));
  return `${persianNumber(percent)}${T.watchedSuffix}`;
}

export function watchParams(entry: LocalProgressEntry): RouteParams {
  const params: RouteParams = { slug: entry.slug };
  if (entry.season) params.season = String(entry.season);
  if (entry.episode) params.episode = String(entry.episode);
  return params;
}
