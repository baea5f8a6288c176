// Rules of the typed term: when it counts as a quick term and when a submission is taken.
export const SETTLE_DELAY_MS = 350;
const QUICK_TERM_MIN_LENGTH = 4;

function length(text: string): number {
  return Array.from(text).length;
}

export function settledTerm(typed: string): string {
  return typed.trim();
}

// More than three characters, or none.
export function quickTerm(settled: string): string | null {
  return length(settled) >= QUICK_TERM_MIN_LENGTH ? settled : null;
}

// A submitted term of three characters or fewer does nothing.
export function submittedTerm(text: string): string | null {
  return quickTerm(text.trim());
}

export type SearchBody = 'history' | 'loading' | 'error' | 'results' | 'short-term' | 'prompt';

export interface SearchBodyInput {
  settled: string;
  historyCount: number;
  activeFilters: number;
  firstLoad: boolean;
  failed: boolean;
}

// First match wins.
export function searchBody({ settled, historyCount, activeFilters, firstLoad, failed }: SearchBodyInput): SearchBody {
  if (settled === '' && historyCount > 0 && activeFilters === 0) return 'history';
  if (firstLoad) return 'loading';
  if (failed) return 'error';
  if (quickTerm(settled) !== null || activeFilters > 0) return 'results';
  if (settled !== '') return 'short-term';
  return 'prompt';
}
