import { describe, expect, it } from 'vitest';
import { getCategoryGridMetrics } from './categoryGridMetrics';

describe('getCategoryGridMetrics', () => {
  it.each([
    [-50, 2, 0],
    [0, 2, 0],
    [100, 2, 44],
    [391, 2, 189.5],
    [392, 2, 190],
    [400, 2, 194],
    [593, 2, 290.5],
    [594, 3, 190],
    [606, 3, 194],
    [1401, 6, (1401 - 60) / 6],
    [1402, 7, 190],
    [1680, 7, (1680 - 72) / 7],
    [4000, 7, (4000 - 72) / 7],
  ])('a sections area %d wide gives %d columns of %d', (width, columns, cardWidth) => {
    const metrics = getCategoryGridMetrics(width);
    expect(metrics.columns).toBe(columns);
    expect(metrics.cardWidth).toBeCloseTo(cardWidth, 6);
  });
});
