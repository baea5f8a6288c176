import { useMemo } from 'react';
import { categoryCatalogParams } from '../../client/categories';
import { useNavigationActions, useRouteParams } from '../../shell/navigator';
import { Screen } from '../../shell/Screen';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { CatalogScreen } from './CatalogScreen';
import { CATEGORY_TEXTS } from './texts';
import { useCategories } from './useCategories';

export function CategoryScreen() {
  const { key } = useRouteParams();
  const { back } = useNavigationActions();
  const categories = useCategories();
  const category = categories.data?.find((candidate) => candidate.key === key);
  const baseParams = useMemo(() => (category ? categoryCatalogParams(category.url) : null), [category]);

  if (categories.isPending) {
    return (
      <Screen>
        <LoadingState />
      </Screen>
    );
  }
  if (categories.isError) {
    return (
      <Screen>
        <ErrorState message={categories.error.message} onRetry={() => void categories.refetch()} />
      </Screen>
    );
  }
  if (!category || !baseParams) {
    return (
      <Screen>
        <ErrorState message={CATEGORY_TEXTS.notFound} />
      </Screen>
    );
  }
  return <CatalogScreen heading={category.title} baseParams={baseParams} onBack={back} />;
}
