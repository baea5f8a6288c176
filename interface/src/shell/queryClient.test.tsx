import { QueryClientProvider, QueryObserver, useQuery, type QueryClient } from '@tanstack/react-query';
import { act, cleanup, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACCESS_POLICY_POLL_MS, useAccessPolicyPoller } from './accessPolicyPoller';
import { createQueryClient } from './queryClient';

let client: QueryClient;

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

function countingFetch(fail = false) {
  const calls: number[] = [];
  const queryFn = async () => {
    calls.push(Date.now());
    if (fail) throw new Error('نشد');
    return calls.length;
  };
  return { calls, queryFn };
}

beforeEach(() => {
  vi.useFakeTimers();
  setVisibility('visible');
  client = createQueryClient();
  client.mount();
});

afterEach(() => {
  cleanup();
  client.unmount();
  client.clear();
  window.dispatchEvent(new Event('online'));
  vi.useRealTimers();
});

describe('query cache defaults', () => {
  it('retries a failed read twice, waiting 1 s and then 2 s, and then keeps the error', async () => {
    const { calls, queryFn } = countingFetch(true);
    const observer = new QueryObserver(client, { queryKey: ['failing'], queryFn });
    const stop = observer.subscribe(() => undefined);
    const start = Date.now();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(calls.map((at) => at - start)).toEqual([0, 1000, 3000]);
    expect(observer.getCurrentResult().error?.message).toBe('نشد');
    stop();
  });

  it('does not retry writes', async () => {
    const write = vi.fn(async () => {
      throw new Error('نشد');
    });
    await expect(client.getMutationCache().build(client, { mutationFn: write }).execute(undefined)).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(write).toHaveBeenCalledTimes(1);
  });

  it('keeps an entry fresh for 60 s and drops it 5 minutes after its last user', async () => {
    const { calls, queryFn } = countingFetch();
    const first = new QueryObserver(client, { queryKey: ['fresh'], queryFn }).subscribe(() => undefined);
    await vi.advanceTimersByTimeAsync(59_000);
    const second = new QueryObserver(client, { queryKey: ['fresh'], queryFn }).subscribe(() => undefined);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(calls).toHaveLength(1);
    const third = new QueryObserver(client, { queryKey: ['fresh'], queryFn }).subscribe(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(2);

    [first, second, third].forEach((stop) => stop());
    await vi.advanceTimersByTimeAsync(5 * 60_000 - 1);
    expect(client.getQueryCache().find({ queryKey: ['fresh'] })).toBeDefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(client.getQueryCache().find({ queryKey: ['fresh'] })).toBeUndefined();
  });

  it('lets fetches wait while offline and runs them when the network returns', async () => {
    window.dispatchEvent(new Event('offline'));
    const { calls, queryFn } = countingFetch();
    const observer = new QueryObserver(client, { queryKey: ['offline'], queryFn });
    const stop = observer.subscribe(() => undefined);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls).toHaveLength(0);
    expect(observer.getCurrentResult().fetchStatus).toBe('paused');
    window.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(1);
    stop();
  });
});

describe('access-policy poller', () => {
  function Poller({ getAccessPolicy }: { getAccessPolicy: () => Promise<unknown> }) {
    useAccessPolicyPoller(getAccessPolicy);
    return null;
  }

  function SubscriptionReader({ queryFn }: { queryFn: () => Promise<unknown> }) {
    useQuery({ queryKey: ['current-subscription'], queryFn });
    return null;
  }

  function withClient(children: ReactNode) {
    return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  }

  it('polls every 15 s while visible, stops while hidden and refreshes both records on return', async () => {
    const policy = countingFetch();
    const subscription = countingFetch();
    render(
      withClient(
        <>
          <Poller getAccessPolicy={policy.queryFn} />
          <SubscriptionReader queryFn={subscription.queryFn} />
        </>,
      ),
    );
    await act(() => vi.advanceTimersByTimeAsync(ACCESS_POLICY_POLL_MS * 2));
    expect(policy.calls).toHaveLength(3);
    expect(subscription.calls).toHaveLength(1);

    act(() => setVisibility('hidden'));
    await act(() => vi.advanceTimersByTimeAsync(ACCESS_POLICY_POLL_MS * 4));
    expect(policy.calls).toHaveLength(3);

    act(() => setVisibility('visible'));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(policy.calls).toHaveLength(4);
    expect(subscription.calls).toHaveLength(2);
  });
});
