import { describe, expect, it } from 'vitest';
import { mediaCardWidth, mediaGridCell, mediaGridColumns, tabContentWidth, usesSideBar } from './layoutRules';

describe('layout rules', () => {
  it.each([
    [1280, 5],
    [1000, 5],
    [999, 4],
    [700, 4],
    [699, 3],
    [520, 3],
    [519, 2],
    [320, 2],
  ])('a window %i wide gives %i grid columns', (width, columns) => {
    expect(mediaGridColumns(width)).toBe(columns);
  });

  it('shows the side bar from 1024 pixels, and always in the TV variant', () => {
    expect([usesSideBar(1024, false), usesSideBar(1023, false), usesSideBar(640, true)]).toEqual([true, false, true]);
  });

  it('sizes cards from the tab content width', () => {
    expect(tabContentWidth(1280, false)).toBe(1032);
    expect(tabContentWidth(1280, true)).toBe(1080);
    expect(tabContentWidth(800, false)).toBe(800);
    expect(mediaCardWidth(1032, 5)).toBeCloseTo((1032 - 32 - 48) / 5);
    expect(mediaCardWidth(800, 4)).toBe((800 - 32 - 36) / 4);
  });

  it('fills grid rows from the left edge', () => {
    expect([0, 1, 4, 5, 7].map((i) => mediaGridCell(i, 5))).toEqual([
      { row: 0, columnFromLeft: 0 },
      { row: 0, columnFromLeft: 1 },
      { row: 0, columnFromLeft: 4 },
      { row: 1, columnFromLeft: 0 },
      { row: 1, columnFromLeft: 2 },
    ]);
  });
});
