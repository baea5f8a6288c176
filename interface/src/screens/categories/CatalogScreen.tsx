import { ArrowRight } from '@phosphor-icons/react';
import { useInfiniteQuery } from '@tanstack/react-query';
import { useCallback, useMemo } from 'react';
import { catalogKeys, getCatalog, type CatalogParams } from '../../client/catalog';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { EmptyState, ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing, type } from '../../shell/theme';
import { VirtualMediaGrid } from '../../shell/VirtualMediaGrid';
import { catalogPageParams, FIRST_PAGE, nextCatalogPage } from './catalogPaging';
import { CATALOG_SCREEN_TEXTS } from './texts';

interface CatalogScreenProps {
  heading: string;
  baseParams: CatalogParams;
  onBack: () => void;
}

function CatalogHeader({ heading, onBack }: { heading: string; onBack: () => void }) {
  return (
    <header style={{ padding: spacing.md, display: 'flex', flexDirection: 'column', gap: spacing.sm, flexShrink: 0 }}>
      <div
        style={{ minHeight: 48, display: 'flex', flexDirection: 'row-reverse', alignItems: 'center', gap: spacing.sm }}
      >
        <Pressable
          aria-label={CATALOG_SCREEN_TEXTS.back}
          onPress={onBack}
          style={({ pressed }) => ({
            width: 48,
            height: 48,
            flexShrink: 0,
            borderRadius: '50%',
            background: colors.surface,
            color: colors.text,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            opacity: pressed ? 0.78 : 1,
          })}
        >
          <ArrowRight size={24} aria-hidden="true" />
        </Pressable>
        <h1
          dir="auto"
          style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: type.heading, textAlign: 'right' }}
        >
          {heading}
        </h1>
      </div>
      <p dir="auto" style={{ margin: 0, color: colors.muted, fontFamily: fonts.regular, textAlign: 'right' }}>
        {CATALOG_SCREEN_TEXTS.subtitle}
      </p>
    </header>
  );
}

// The titles of a category as an endlessly paged grid of poster cards.
export function CatalogScreen({ heading, baseParams, onBack }: CatalogScreenProps) {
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
        <CatalogHeader heading={heading} onBack={onBack} />
        {body}
      </div>
    </Screen>
  );
}
