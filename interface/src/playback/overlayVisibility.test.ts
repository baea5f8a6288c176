import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createOverlayVisibility } from './overlayVisibility';

describe('createOverlayVisibility', () => {
  let clock = 0;
  const changes: boolean[] = [];
  const advance = (ms: number) => {
    clock += ms;
    vi.advanceTimersByTime(ms);
  };
  const start = () =>
    createOverlayVisibility(
      (visible) => changes.push(visible),
      () => clock,
    );

  beforeEach(() => {
    vi.useFakeTimers();
    clock = 0;
    changes.length = 0;
  });
  afterEach(() => vi.useRealTimers());

  it('starts visible and hides 3,500 ms later', () => {
    const overlay = start();
    advance(3_499);
    expect(overlay.visible()).toBe(true);
    advance(1);
    expect(overlay.visible()).toBe(false);
    expect(changes).toEqual([false]);
  });

  it('brings hidden controls back on the first move and ignores moves closer than 250 ms while visible', () => {
    const overlay = start();
    advance(3_500);
    advance(100);
    overlay.pointerMove(false);
    expect(overlay.visible()).toBe(true);
    // A move 200 ms later is ignored and does not restart the delay…
    advance(200);
    overlay.pointerMove(false);
    advance(3_300);
    expect(overlay.visible()).toBe(false);
    // …while one 250 ms after the last handled move does.
    const fresh = start();
    advance(250);
    fresh.pointerMove(false);
    advance(3_499);
    expect(fresh.visible()).toBe(true);
    advance(1);
    expect(fresh.visible()).toBe(false);
  });

  it('shows at once on a move when hidden, however soon after the last handled move', () => {
    const overlay = start();
    advance(3_400);
    overlay.pointerMove(false);
    advance(3_500);
    expect(overlay.visible()).toBe(false);
    advance(10);
    overlay.pointerMove(false);
    expect(overlay.visible()).toBe(true);
  });

  it('holds without a timer, and shows with the panel open without scheduling a hide', () => {
    const overlay = start();
    overlay.hold();
    advance(10_000);
    expect(overlay.visible()).toBe(true);
    overlay.scheduleHide();
    advance(3_500);
    expect(overlay.visible()).toBe(false);
    overlay.show(true);
    advance(10_000);
    expect(overlay.visible()).toBe(true);
  });

  it('a pointer press only shows hidden controls and leaves a running delay alone', () => {
    const overlay = start();
    advance(3_000);
    overlay.pointerDown(false);
    advance(500);
    expect(overlay.visible()).toBe(false);
    overlay.pointerDown(false);
    expect(overlay.visible()).toBe(true);
    advance(3_500);
    expect(overlay.visible()).toBe(false);
  });

  it('stops its timer when disposed', () => {
    const overlay = start();
    overlay.dispose();
    advance(5_000);
    expect(changes).toEqual([]);
  });
});
