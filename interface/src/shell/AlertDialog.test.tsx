import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { showAlert } from './alert';
import { AlertDialog } from './AlertDialog';

afterEach(cleanup);

describe('alert dialog', () => {
  it('asks with cancel and destructive buttons; Escape is cancel, focus starts there and stays inside', () => {
    render(
      <>
        <button type="button">بیرون</button>
        <AlertDialog />
      </>,
    );
    const outside = screen.getByRole('button', { name: 'بیرون' });
    outside.focus();
    const cancelled = vi.fn();
    const removed = vi.fn();
    act(() =>
      showAlert('حذف دانلود', 'فایل ذخیره‌شده هم حذف شود؟', [
        { text: 'انصراف', style: 'cancel', onPress: cancelled },
        { text: 'حذف', style: 'destructive', onPress: removed },
      ]),
    );
    const dialog = screen.getByRole('alertdialog', { name: 'حذف دانلود' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(screen.getByText('فایل ذخیره‌شده هم حذف شود؟').id).toBe(dialog.getAttribute('aria-describedby'));
    const cancel = screen.getByRole('button', { name: 'انصراف' });
    const remove = screen.getByRole('button', { name: 'حذف' });
    expect(document.activeElement).toBe(cancel);
    remove.focus();
    fireEvent.keyDown(remove, { key: 'Tab' });
    expect(document.activeElement).toBe(cancel);
    fireEvent.keyDown(cancel, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(remove);

    fireEvent.keyDown(remove, { key: 'Escape' });
    expect(cancelled).toHaveBeenCalledTimes(1);
    expect(removed).not.toHaveBeenCalled();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.activeElement).toBe(outside);
  });

  it('shows queued alerts one after another, each with one acknowledging button when none is named', () => {
    render(<AlertDialog />);
    act(() => {
      showAlert('دانلود شروع نشد', 'برای دانلود ابتدا وارد حساب کاربری شوید.');
      showAlert('مدیریت دانلود', 'دوباره تلاش کنید.');
    });
    expect(screen.getByRole('alertdialog', { name: 'دانلود شروع نشد' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'باشه' }));
    expect(screen.getByRole('alertdialog', { name: 'مدیریت دانلود' })).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('button', { name: 'باشه' }), { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });
});
