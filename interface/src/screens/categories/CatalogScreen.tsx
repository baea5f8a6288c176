import { useInfiniteQuery } from '@tanstack/react-query';
import { useCallback, useMemo } from 'react';
import { catalogKeys, getCatalog, type CatalogParams } from '../../client/catalog';
import { Screen } from '../../shell/Screen';
import { ScreenHeader } from '../../shell/ScreenHeader';
import { EmptyState, ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing } from '../../shell/theme';
import { VirtualMediaGrid } from '../../shell/VirtualMediaGrid';
import { catalogPageParams, FIRST_PAGE, nextCatalogPage } from './catalogPaging';
import { CATALOG_SCREEN_TEXTS } from './texts';

interface CatalogScreenProps {
  heading: string;
  baseParams: CatalogParams;
}

function CatalogHeader({ heading }: { heading: string }) {
  return (
    <header style={{ padding: spacing.md, display: 'flex', flexDirection: 'column', gap: spacing.sm, flexShrink: 0 }}>
      <ScreenHeader
        heading={heading}
        headingFromService
        minHeight={48}
        back={{ fill: colors.surface, pressedOpacity: 0.78 }}
      />
      <p style={{ margin: 0, color: colors.muted, fontFamily: fonts.regular }}>{CATALOG_SCREEN_TEXTS.subtitle}</p>
    </header>
  );
}

// The titles of a category as an endlessly paged grid of poster cards.
export function CatalogScreen({ heading, baseParams }: CatalogScreenProps) {
  const catalog = useInfiniteQuery({
    queryKey: catalogKeys.catalog('all', baseParams),
    queryFn: ({ pageParam }) => getCatalog(catalogPageParams(baseParams, pageParam)),
    initialPageParam: FIRST_PAGE,
    getNextPageParam: nextCatalogPage,
  });
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = catalog;
  const items = useMemo(() => catalog.data?.pages.flatMap((page) => page.items) ?? [], [catalog.data]);
  const readMore = useCallback(() => {
    if (hasNextPage && !isFetchingNextPage) void fetchNextPage();
  }, [hasNextPage, isFetchingNextPage, fetchNextPage]);

  let body;
  // A failed page shows the error view until its retry, which reads every page again from the first.
  if (catalog.isError && !catalog.isFetching) {
    body = <ErrorState message={catalog.error.message} onRetry={() => void catalog.refetch()} />;
  } else if (catalog.isPending || catalog.isError) {
    body = <LoadingState />;
  } else if (items.length === 0) {
    body = <EmptyState message={CATALOG_SCREEN_TEXTS.empty} />;
  } else {
    body = (
      <VirtualMediaGrid
        items={items}
        paddingTop={0}
        onEndReached={readMore}
        footer={isFetchingNextPage ? <LoadingState label={CATALOG_SCREEN_TEXTS.loadingMore} /> : null}
      />
    );
  }

  return (
    <Screen>
      <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
        <CatalogHeader heading={heading} />
        {body}
      </div>
    </Screen>
  );
}
