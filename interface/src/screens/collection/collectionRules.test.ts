import { describe, expect, it } from 'vitest';
import { itemSlug, kindLabel, shownText } from './collectionRules';

describe('kindLabel', () => {
  it.each([
    ['movie', 'فیلم'],
    ['series', 'سریال'],
    ['documentary', 'documentary'],
    ['', null],
    [null, null],
    [undefined, null],
  ])('%j is shown as %j', (type, label) => {
    expect(kindLabel(type)).toBe(label);
  });
});

describe('shownText and itemSlug', () => {
  it.each([
    ['text', 'text'],
    [12, '12'],
    ['', null],
    [null, null],
    [{ name: 'x' }, null],
  ])('%j → %j', (value, shown) => {
    expect(shownText(value)).toBe(shown);
    expect(itemSlug({ id: '1', slug: value as string })).toBe(shown);
  });
});
