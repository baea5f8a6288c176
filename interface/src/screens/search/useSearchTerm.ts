import { useCallback, useEffect, useState } from 'react';
import { SETTLE_DELAY_MS, settledTerm } from './searchTerm';

export interface SearchTermState {
  typed: string;
  settled: string;
  type(text: string): void;
  // Takes the term at once, without the settling wait.
  settleNow(term: string): void;
}

// The settled term follows the typed text once it has been still for the settling delay.
export function useSearchTerm(): SearchTermState {
  const [typed, setTyped] = useState('');
  const [settled, setSettled] = useState('');

  useEffect(() => {
    const timer = setTimeout(() => setSettled(settledTerm(typed)), SETTLE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed]);

  const settleNow = useCallback((term: string) => {
    setTyped(term);
    setSettled(term);
  }, []);

  return { typed, settled, type: setTyped, settleNow };
}
