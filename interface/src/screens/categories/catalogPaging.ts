import { DEFAULT_SORT, type CatalogPage, type CatalogParams } from '../../client/catalog';

export const FIRST_PAGE = 1;

// Page n of a category: its base parameters, page n and a sort; no page size, so the service's
// default applies.
export function catalogPageParams(base: CatalogParams, page: number): CatalogParams {
  return { ...base, type: base.type, page, sort: base.sort ?? DEFAULT_SORT };
}

// Further pages only while the service says there are more, never by comparing counts.
export function nextCatalogPage(last: CatalogPage): number | undefined {
  return last.pagination.hasMore ? last.pagination.currentPage + 1 : undefined;
}
