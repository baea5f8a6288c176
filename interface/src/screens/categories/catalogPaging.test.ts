import { describe, expect, it } from 'vitest';
import type { CatalogPage } from '../../client/catalog';
import { encodeCatalogParams } from '../../client/catalog';
import { categoryCatalogParams } from '../../client/categories';
import { catalogPageParams, nextCatalogPage } from './catalogPaging';

function pageWith(currentPage: number, hasMore: boolean, perPage = 20): CatalogPage {
  return { items: [], pagination: { currentPage, perPage, lastPage: 9, total: 180, hasMore } };
}

describe('category paging', () => {
  it.each([
    ['/browse', 'type=movie&sort=-published_at&page=1'],
    ['/browse?type=series&sort=popular&year_from=abc', 'type=series&sort=-published_at&page=1'],
    [
      '/browse?genres[]=drama&genres=comedy&sort=title',
      'type=movie&genres%5B%5D=drama&genres%5B%5D=comedy&sort=title&page=1',
    ],
    [
      '/browse?collection=top-250&year_from=0&year_to=1995',
      'type=movie&collection=top-250&sort=-published_at&year_to=1995&page=1',
    ],
  ])('the first page of %s asks for %s, with no page size', (url, query) => {
    expect(encodeCatalogParams(catalogPageParams(categoryCatalogParams(url), 1))).toBe(query);
  });

  it('falls back to the newest first when the base parameters carry no sort', () => {
    expect(catalogPageParams({ type: 'movie' }, 3)).toEqual({ type: 'movie', page: 3, sort: '-published_at' });
  });

  it.each<[string, CatalogPage, number | undefined]>([
    ['a page with more after it', pageWith(2, true), 3],
    ['a full last page', pageWith(9, false), undefined],
    ['a short page that still says there is more', pageWith(1, true, 100), 2],
  ])('after %s the next page is %s', (_case, last, next) => {
    expect(nextCatalogPage(last)).toBe(next);
  });
});
