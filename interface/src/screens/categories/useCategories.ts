import { useQuery } from '@tanstack/react-query';
import { CATEGORIES_STALE_TIME_MS, categoryKeys, getCategories } from '../../client/categories';

// One entry shared by the categories tab and the category screen.
export function useCategories() {
  return useQuery({ queryKey: categoryKeys.categories(), queryFn: getCategories, staleTime: CATEGORIES_STALE_TIME_MS });
}
