import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { getLiveCategories, getLiveChannels, liveKeys } from '../../client/live';
import { loadHls } from '../../playback/loadHls';
import { Screen } from '../../shell/Screen';
import { TabHeading } from '../../shell/ScreenHeader';
import { SearchField } from '../../shell/SearchField';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing } from '../../shell/theme';
import { loadLiveScreen } from '../liveScreenChunk';
import { CategoryChips } from './CategoryChips';
import { ChannelGrid } from './ChannelGrid';
import { appliedSearch, emptyChannelsText, FIRST_LIVE_PAGE, nextLivePage, SEARCH_SETTLE_MS } from './televisionRules';
import { TELEVISION_TEXTS } from './texts';

// The prefetch waits for an idle moment, but no longer than this.
const PREFETCH_IDLE_LIMIT_MS = 1000;

// The applied text follows the typed one once it has been still for the settling delay.
function useAppliedSearch(typed: string): string {
  const [applied, setApplied] = useState('');
  useEffect(() => {
    const timer = setTimeout(() => setApplied(appliedSearch(typed)), SEARCH_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  return applied;
}

// The live player's chunk, and hls.js where the view has no HLS of its own, are fetched once the
// tab has drawn and the page is idle, so opening a channel waits for neither and the tab's own
// first paint does not wait for them. A failure here is left to the player.
function usePlayerPrefetch() {
  useEffect(() => {
    const prefetch = () => {
      loadLiveScreen().catch(() => undefined);
      if (document.createElement('video').canPlayType('application/vnd.apple.mpegurl') === '') {
        loadHls().catch(() => undefined);
      }
    };
    if (typeof requestIdleCallback === 'function') {
      const idle = requestIdleCallback(prefetch, { timeout: PREFETCH_IDLE_LIMIT_MS });
      return () => cancelIdleCallback(idle);
    }
    const timer = setTimeout(prefetch, 0);
    return () => clearTimeout(timer);
  }, []);
}

export function TelevisionScreen() {
  usePlayerPrefetch();
  const [typed, setTyped] = useState('');
  const search = useAppliedSearch(typed);
  const [category, setCategory] = useState<string | undefined>(undefined);
  const categories = useQuery({ queryKey: liveKeys.categories(), queryFn: getLiveCategories });
  const channels = useInfiniteQuery({
    queryKey: liveKeys.channels(category, search),
    queryFn: ({ pageParam }) => getLiveChannels({ category, search, page: pageParam }),
    initialPageParam: FIRST_LIVE_PAGE,
    getNextPageParam: nextLivePage,
  });
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = channels;
  const items = useMemo(() => channels.data?.pages.flatMap((page) => page.items) ?? [], [channels.data]);
  const readMore = useCallback(() => {
    if (hasNextPage && !isFetchingNextPage) void fetchNextPage();
  }, [hasNextPage, isFetchingNextPage, fetchNextPage]);

  let body;
  if (channels.isError && !channels.isFetching) {
    body = <ErrorState message={channels.error.message} onRetry={() => void channels.refetch()} />;
  } else if (channels.isPending || channels.isError) {
    body = <LoadingState label={TELEVISION_TEXTS.loading} />;
  } else if (items.length === 0) {
    body = (
      <p
        style={{ margin: 0, padding: spacing.xl, color: colors.muted, fontFamily: fonts.regular, textAlign: 'center' }}
      >
        {emptyChannelsText(search)}
      </p>
    );
  } else {
    body = (
      <ChannelGrid
        channels={items}
        onEndReached={readMore}
        footer={isFetchingNextPage ? <LoadingState label={TELEVISION_TEXTS.loadingMore} /> : null}
      />
    );
  }

  return (
    <Screen>
      <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
        <header
          style={{ padding: spacing.md, display: 'flex', flexDirection: 'column', gap: spacing.sm, flexShrink: 0 }}
        >
          <div style={{ display: 'flex', alignItems: 'center', flexWrap: 'wrap', gap: spacing.md }}>
            <TabHeading>{TELEVISION_TEXTS.heading}</TabHeading>
            <SearchField
              size="compact"
              value={typed}
              onChange={setTyped}
              placeholder={TELEVISION_TEXTS.searchPlaceholder}
              label={TELEVISION_TEXTS.searchLabel}
              clearLabel={TELEVISION_TEXTS.clearSearch}
            />
          </div>
          {categories.data && categories.data.length > 0 ? (
            <CategoryChips categories={categories.data} selected={category} onChoose={setCategory} />
          ) : null}
        </header>
        {body}
      </div>
    </Screen>
  );
}
