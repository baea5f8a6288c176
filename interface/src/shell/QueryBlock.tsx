import type { UseQueryResult } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { ErrorState, LoadingState } from './StatusStates';

interface QueryBlockProps<T> {
  query: UseQueryResult<T>;
  // What stands in while the first read runs; the shared loading block by default.
  loading?: ReactNode;
  // What a failure shows, with a retry that reads again; the shared error block by default.
  failure?: (error: Error, retry: () => void) => ReactNode;
  children: (data: T) => ReactNode;
}

function errorBlock(error: Error, retry: () => void) {
  return <ErrorState message={error.message} onRetry={retry} />;
}

// One read's three states. A failure wins over data kept from an earlier read, until a retry succeeds.
export function QueryBlock<T>({
  query,
  loading = <LoadingState />,
  failure = errorBlock,
  children,
}: QueryBlockProps<T>) {
  if (query.isPending) return <>{loading}</>;
  if (query.isError) return <>{failure(query.error, () => void query.refetch())}</>;
  return <>{children(query.data)}</>;
}
