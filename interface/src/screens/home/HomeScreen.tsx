import { useQuery } from '@tanstack/react-query';
import { catalogKeys, getCatalog, getSlides, HOME_CATALOG_PARAMS } from '../../client/catalog';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { Screen } from '../../shell/Screen';
import { useWindowWidth } from '../../shell/windowSize';
import { BrandRow } from './BrandRow';
import { FeaturedBlock } from './FeaturedBlock';
import { featuredFrom, railCardWidth, splitRails } from './homeRules';
import { Rail } from './Rail';
import { HOME_TEXTS } from './texts';

export function HomeScreen() {
  const catalog = useQuery({ queryKey: catalogKeys.home(), queryFn: () => getCatalog(HOME_CATALOG_PARAMS) });
  // The slides never hold the page back: while they load or after they fail, there is no featured block.
  const slides = useQuery({ queryKey: catalogKeys.slides(), queryFn: getSlides });
  const cardWidth = railCardWidth(useWindowWidth());

  if (catalog.isPending) {
    return (
      <Screen>
        <LoadingState />
      </Screen>
    );
  }
  // Also after a failed background read: the error replaces the page until a retry succeeds.
  if (catalog.isError) {
    return (
      <Screen>
        <ErrorState message={catalog.error.message} onRetry={() => void catalog.refetch()} />
      </Screen>
    );
  }

  const rails = splitRails(catalog.data.items);
  const featured = featuredFrom(slides.data);
  return (
    <Screen>
      <div style={{ paddingBottom: 32 }}>
        <BrandRow />
        {featured ? <FeaturedBlock featured={featured} /> : null}
        <Rail heading={HOME_TEXTS.latestFilms} items={rails.films} cardWidth={cardWidth} />
        <Rail heading={HOME_TEXTS.latestSeries} items={rails.series} cardWidth={cardWidth} />
      </div>
    </Screen>
  );
}
