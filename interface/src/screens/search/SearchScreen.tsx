import { useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { catalogKeys, getCatalog, SEARCH_PAGE_SIZE } from '../../client/catalog';
import { Screen } from '../../shell/Screen';
import { EmptyState, ErrorState, LoadingState } from '../../shell/StatusStates';
import { VirtualMediaGrid } from '../../shell/VirtualMediaGrid';
import { activeSearchFilterCount, freshSearchFilters, searchCatalogParams, type SearchFilters } from './searchFilters';
import { SearchFiltersModal } from './SearchFiltersModal';
import { SearchHeader } from './SearchHeader';
import { addSearchHistory, clearSearchHistory, getSearchHistory } from './searchHistory';
import { SearchHistoryBlock } from './SearchHistoryBlock';
import { quickTerm, searchBody, submittedTerm } from './searchTerm';
import { SEARCH_TEXTS } from './texts';
import { useSearchTerm } from './useSearchTerm';

const RESULTS_PADDING = 12;

function useSearchHistory() {
  const [history, setHistory] = useState<string[]>([]);
  const reload = useCallback(async () => setHistory(await getSearchHistory()), []);
  // Read once, when the screen is created.
  useEffect(() => {
    let live = true;
    void getSearchHistory().then((stored) => {
      if (live) setHistory(stored);
    });
    return () => {
      live = false;
    };
  }, []);
  return { history, setHistory, reload };
}

export function SearchScreen() {
  const term = useSearchTerm();
  const { history, setHistory, reload } = useSearchHistory();
  const [filters, setFilters] = useState<SearchFilters>(freshSearchFilters);
  const [sheetOpen, setSheetOpen] = useState(false);

  const quick = quickTerm(term.settled);
  const activeFilters = activeSearchFilterCount(filters);
  const filterParams = useMemo(() => searchCatalogParams(filters), [filters]);
  const results = useQuery({
    queryKey: catalogKeys.search(quick ?? '', filterParams),
    queryFn: () =>
      getCatalog({ ...filterParams, ...(quick !== null ? { search: quick } : {}), perPage: SEARCH_PAGE_SIZE }),
    enabled: quick !== null || activeFilters > 0,
  });

  const { settleNow } = term;
  const submit = useCallback(
    (text: string) => {
      const taken = submittedTerm(text);
      if (taken === null) return;
      settleNow(taken);
      // A failed write leaves the stored list as it was, which the read that follows shows.
      void addSearchHistory(taken).then(reload, reload);
    },
    [settleNow, reload],
  );
  const clearHistory = useCallback(() => {
    void clearSearchHistory().then(() => setHistory([]), reload);
  }, [setHistory, reload]);
  const closeSheet = useCallback(() => setSheetOpen(false), []);

  const shown = searchBody({
    settled: term.settled,
    historyCount: history.length,
    activeFilters,
    firstLoad: results.isLoading,
    failed: results.isError,
  });

  let body;
  switch (shown) {
    case 'history':
      body = <SearchHistoryBlock history={history} onChoose={submit} onClear={clearHistory} />;
      break;
    case 'loading':
      body = <LoadingState label={SEARCH_TEXTS.searching} />;
      break;
    case 'error':
      body = <ErrorState message={results.error?.message} onRetry={() => void results.refetch()} />;
      break;
    case 'results':
      body =
        results.data && results.data.items.length > 0 ? (
          <VirtualMediaGrid items={results.data.items} paddingTop={RESULTS_PADDING} />
        ) : (
          <EmptyState message={SEARCH_TEXTS.noResults} />
        );
      break;
    case 'short-term':
      body = <EmptyState message={SEARCH_TEXTS.termTooShort} />;
      break;
    case 'prompt':
      body = <EmptyState message={SEARCH_TEXTS.prompt} />;
      break;
  }

  return (
    <Screen>
      <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
        <SearchHeader
          typed={term.typed}
          onType={term.type}
          onSubmit={() => submit(term.typed)}
          activeFilters={activeFilters}
          onOpenFilters={() => setSheetOpen(true)}
        />
        {body}
      </div>
      <SearchFiltersModal open={sheetOpen} filters={filters} onChange={setFilters} onClose={closeSheet} />
    </Screen>
  );
}
