import { cleanup, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { renderScreen } from '../testing/renderScreen';
import { OfflinePlayerScreen } from './OfflinePlayerScreen';

afterEach(cleanup);

const stored = (id: string, status: string) => ({
  id,
  fileId: id,
  slug: 'the-kid',
  title: 'پسربچه',
  type: 'movie',
  localUri: `cinavo://localhost/__downloads/${id}.mp4`,
  fileName: `${id}.mp4`,
  status,
});

beforeAll(() => {
  // jsdom has no media playback; the player only needs play() to answer.
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  window.localStorage.setItem(
    'cinavo.downloads.v1',
    JSON.stringify([stored('done', 'completed'), stored('running', 'downloading'), stored('held', 'paused')]),
  );
});

describe('offline player', () => {
  it.each(['running', 'held', 'unknown'])('shows the error state without a retry for %s', async (id) => {
    renderScreen(OfflinePlayerScreen, { id });
    expect(await screen.findByText('فایل دانلودشده پیدا نشد یا هنوز آماده نیست.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'تلاش دوباره' })).toBeNull();
  });

  it('plays a finished file from its local address under its title', async () => {
    const { container } = renderScreen(OfflinePlayerScreen, { id: 'done' });
    expect(await screen.findByRole('button', { name: 'بازگشت به دانلودها' })).toBeTruthy();
    expect(screen.getByText('پسربچه')).toBeTruthy();
    await expect
      .poll(() => container.querySelector('video')?.getAttribute('src'))
      .toBe('cinavo://localhost/__downloads/done.mp4');
  });

  it('builds the player again once when its media fails, then says the file cannot play', async () => {
    const { container } = renderScreen(OfflinePlayerScreen, { id: 'done' });
    const playing = () => container.querySelector<HTMLVideoElement>('video[src]');
    const first = await waitFor(() => playing() ?? Promise.reject(new Error('no player')));
    first.dispatchEvent(new Event('error'));

    const second = await waitFor(() => {
      const video = playing();
      return video && video !== first ? video : Promise.reject(new Error('not rebuilt'));
    });
    expect(second.getAttribute('src')).toBe('cinavo://localhost/__downloads/done.mp4');
    expect(container.querySelector('[data-playback-rebuilds="1"]')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();

    second.dispatchEvent(new Event('error'));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      expect.stringContaining('این نسخهٔ ویدئو قابل پخش نیست.'),
    );
    expect(screen.getByRole('button', { name: 'بازگشت به دانلودها' })).toBeTruthy();
    expect(container.querySelector('[data-playback-failure]')?.getAttribute('data-playback-failure')).toBe(
      'media error',
    );
  });

  it('answers the player keys it knows and leaves full screen and Escape to the native controls', async () => {
    const { container } = renderScreen(OfflinePlayerScreen, { id: 'done' });
    const video = await waitFor(
      () => container.querySelector<HTMLVideoElement>('video[src]') ?? Promise.reject(new Error('no player')),
    );
    const press = (code: string) => {
      const event = new KeyboardEvent('keydown', { code, bubbles: true, cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect([press('KeyM'), video.muted]).toEqual([true, true]);
    expect(press('ArrowDown')).toBe(true);
    expect(video.volume).toBeCloseTo(0.9);
    expect([press('KeyF'), press('Escape')]).toEqual([false, false]);
  });
});
