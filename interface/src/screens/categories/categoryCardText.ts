import { CATEGORIES_TEXTS } from './texts';

const persianDigits = new Intl.NumberFormat('fa-IR', { useGrouping: false });

// The card shows the count in Persian digits; assistive technology reads it in Western digits.
export function categoryCountText(itemsCount: number): string {
  return `${persianDigits.format(itemsCount)}${CATEGORIES_TEXTS.countSuffix}`;
}

export function categoryCardLabel(title: string, itemsCount: number): string {
  return `${title}${CATEGORIES_TEXTS.labelSeparator}${String(itemsCount)}${CATEGORIES_TEXTS.countSuffix}`;
}
