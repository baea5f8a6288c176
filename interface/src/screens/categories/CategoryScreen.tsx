import { useMemo } from 'react';
import { categoryCatalogParams } from '../../client/categories';
import { useRouteParams } from '../../shell/navigator';
import { QueryBlock } from '../../shell/QueryBlock';
import { Screen } from '../../shell/Screen';
import { ErrorState } from '../../shell/StatusStates';
import { CatalogScreen } from './CatalogScreen';
import { CATEGORY_TEXTS } from './texts';
import { useCategories } from './useCategories';

export function CategoryScreen() {
  const { key } = useRouteParams();
  const categories = useCategories();
  const category = categories.data?.find((candidate) => candidate.key === key);
  const baseParams = useMemo(() => (category ? categoryCatalogParams(category.url) : null), [category]);

  // The category's own screen once the list names it; before that, on failure and for a key the list
  // does not name, the list's own states.
  if (category && baseParams && !categories.isError) {
    return <CatalogScreen heading={category.title} baseParams={baseParams} />;
  }
  return (
    <Screen>
      <QueryBlock query={categories}>{() => <ErrorState message={CATEGORY_TEXTS.notFound} />}</QueryBlock>
    </Screen>
  );
}
