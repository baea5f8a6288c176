import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Pressable } from './Pressable';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('Pressable', () => {
  it('tells a press from a long press and styles the pressed state', () => {
    vi.useFakeTimers();
    const onPress = vi.fn();
    const onLongPress = vi.fn();
    render(
      <Pressable onPress={onPress} onLongPress={onLongPress} style={({ pressed }) => ({ opacity: pressed ? 0.5 : 1 })}>
        {'دکمه'}
      </Pressable>,
    );
    const button = screen.getByRole('button', { name: 'دکمه' });

    fireEvent.pointerDown(button, { button: 0 });
    expect(button.style.opacity).toBe('0.5');
    fireEvent.pointerUp(button);
    fireEvent.click(button);
    expect([onPress.mock.calls.length, onLongPress.mock.calls.length]).toEqual([1, 0]);

    fireEvent.pointerDown(button, { button: 0 });
    act(() => vi.advanceTimersByTime(500));
    fireEvent.pointerUp(button);
    fireEvent.click(button);
    expect([onPress.mock.calls.length, onLongPress.mock.calls.length]).toEqual([1, 1]);
    expect(button.style.opacity).toBe('1');
  });

  it('does nothing while disabled', () => {
    const onPress = vi.fn();
    render(
      <Pressable disabled onPress={onPress} aria-label="غیرفعال">
        x
      </Pressable>,
    );
    const button = screen.getByRole('button', { name: 'غیرفعال' });
    fireEvent.click(button);
    expect(onPress).not.toHaveBeenCalled();
  });
});
