import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { chunkLoader, lazyScreen, ScreenSuspense } from './lazyScreen';

afterEach(cleanup);

describe('lazy screens', () => {
  it('draws a screen whose chunk has already arrived in the same render, without the loading state', async () => {
    const loader = chunkLoader(() => Promise.resolve({ Ready: () => <p>ready</p> }));
    await loader();
    const Ready = lazyScreen(loader, 'Ready');
    render(
      <ScreenSuspense>
        <Ready />
      </ScreenSuspense>,
    );
    expect(screen.getByText('ready')).toBeTruthy();
  });

  it('fetches a chunk once, and again after a failure', async () => {
    let calls = 0;
    const loader = chunkLoader(() => {
      calls += 1;
      return calls === 1 ? Promise.reject(new Error('offline')) : Promise.resolve({ value: calls });
    });
    await expect(loader()).rejects.toThrow('offline');
    expect(loader.loaded).toBeUndefined();
    await expect(loader()).resolves.toEqual({ value: 2 });
    await loader();
    expect(calls).toBe(2);
    expect(loader.loaded).toEqual({ value: 2 });
  });
});
