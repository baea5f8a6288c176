export const CATEGORY_GRID_GAP = 12;

const MIN_COLUMNS = 2;
const MAX_COLUMNS = 7;
// A column takes at least 190 plus its gap, so cards never get narrower than 190 from 392 up.
const COLUMN_STEP = 190 + CATEGORY_GRID_GAP;

export interface CategoryGridMetrics {
  columns: number;
  cardWidth: number;
}

export function getCategoryGridMetrics(measuredWidth: number): CategoryGridMetrics {
  const width = Math.max(measuredWidth, 0);
  const fitting = Math.floor((width + CATEGORY_GRID_GAP) / COLUMN_STEP);
  const columns = Math.min(Math.max(fitting, MIN_COLUMNS), MAX_COLUMNS);
  const cardWidth = width > 0 ? (width - CATEGORY_GRID_GAP * (columns - 1)) / columns : 0;
  return { columns, cardWidth };
}
