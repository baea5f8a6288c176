import { DESKTOP_NAV_BREAKPOINT } from './theme';

export const SIDE_BAR_WIDTH = 248;
export const TV_SIDE_BAR_WIDTH = 200;
export const BOTTOM_BAR_CONTENT_HEIGHT = 60;
export const BOTTOM_BAR_MIN_INSET = 12;

export function usesSideBar(windowWidth: number, tv: boolean): boolean {
  return tv || windowWidth >= DESKTOP_NAV_BREAKPOINT;
}

export function sideBarWidth(tv: boolean): number {
  return tv ? TV_SIDE_BAR_WIDTH : SIDE_BAR_WIDTH;
}

// The width left to a tab's content beside or above the bar.
export function tabContentWidth(windowWidth: number, tv: boolean): number {
  return usesSideBar(windowWidth, tv) ? Math.max(windowWidth - sideBarWidth(tv), 0) : windowWidth;
}

export function mediaGridColumns(windowWidth: number): number {
  if (windowWidth >= 1000) return 5;
  if (windowWidth >= 700) return 4;
  if (windowWidth >= 520) return 3;
  return 2;
}

export const GRID_EDGE = 16;
export const GRID_GAP = 12;

export function mediaCardWidth(contentWidth: number, columns: number): number {
  return (contentWidth - 2 * GRID_EDGE - GRID_GAP * (columns - 1)) / columns;
}

// Rows fill from the left edge: item i sits in row ⌊i / columns⌋, column i mod columns counted from the left.
export function mediaGridCell(index: number, columns: number): { row: number; columnFromLeft: number } {
  return { row: Math.floor(index / columns), columnFromLeft: index % columns };
}
