import { describe, expect, it } from 'vitest';
import { categoryCardLabel, categoryCountText } from './categoryCardText';

describe('category card texts', () => {
  it.each([
    [0, '۰ فیلم', 'درام، 0 فیلم'],
    [44, '۴۴ فیلم', 'درام، 44 فیلم'],
    [12500, '۱۲۵۰۰ فیلم', 'درام، 12500 فیلم'],
  ])('%i titles: the count %j, the label %j', (count, shown, label) => {
    expect(categoryCountText(count)).toBe(shown);
    expect(categoryCardLabel('درام', count)).toBe(label);
  });
});
