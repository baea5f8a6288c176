import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MediaCard } from './MediaCard';
import type { MediaCardItem } from './mediaCardText';
import { NavigatorProvider } from './navigator';
import { EmptyState, ErrorState, LoadingState } from './StatusStates';

afterEach(cleanup);

const film: MediaCardItem = {
  id: 1,
  slug: 'the-film',
  title: 'The Film',
  persianTitle: 'فیلم نمونه',
  posterUrl: null,
  imdbRating: 7,
  releaseDate: '1999-01-01',
  type: 'movie',
};

function renderCard(item: MediaCardItem) {
  return render(
    <NavigatorProvider>
      <MediaCard item={item} />
    </NavigatorProvider>,
  );
}

describe('MediaCard', () => {
  it.each<[string, Partial<MediaCardItem>, string, string, string | null]>([
    ['a film with a Persian title', {}, 'فیلم نمونه', '1999 · فیلم', '7.0'],
    ['a series rated 0', { type: 'series', imdbRating: 0 }, 'فیلم نمونه', '1999 · سریال', '0.0'],
    ['an unknown type', { type: 'episode', imdbRating: 8.46 }, 'فیلم نمونه', '1999 · سریال', '8.5'],
    [
      'no Persian title, date or rating',
      { persianTitle: '', releaseDate: null, imdbRating: null },
      'The Film',
      '— · فیلم',
      null,
    ],
    ['a null Persian title', { persianTitle: null }, 'The Film', '1999 · فیلم', '7.0'],
  ])('shows %s', (_case, change, title, meta, rating) => {
    renderCard({ ...film, ...change });
    const link = screen.getByRole('link', { name: 'مشاهده The Film' });
    expect(link.getAttribute('href')).toBe('/title/the-film');
    expect(screen.getByText(title)).toBeTruthy();
    expect(screen.getByText(meta)).toBeTruthy();
    if (rating === null) expect(link.textContent).not.toMatch(/\d\.\d/);
    else expect(screen.getByText(rating)).toBeTruthy();
  });

  it('keeps its width fixed', () => {
    render(
      <NavigatorProvider>
        <MediaCard item={film} width={180} />
      </NavigatorProvider>,
    );
    const style = screen.getByRole('link').style;
    expect([style.width, style.minWidth, style.maxWidth]).toEqual(['180px', '180px', '180px']);
  });
});

describe('status blocks', () => {
  it('ErrorState shows the fixed title, the default message and no button without onRetry', () => {
    render(<ErrorState />);
    expect(screen.getByText('ارتباط برقرار نشد')).toBeTruthy();
    expect(screen.getByText('دریافت اطلاعات ممکن نشد.')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('ErrorState shows the given message and retries when asked', () => {
    const onRetry = vi.fn();
    render(<ErrorState message="پیام سرویس" onRetry={onRetry} />);
    expect(screen.getByText('پیام سرویس')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'تلاش دوباره' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });

  it('LoadingState announces progress with its label', () => {
    render(<LoadingState />);
    expect(screen.getByRole('progressbar', { name: 'در حال بارگذاری…' })).toBeTruthy();
  });

  it('EmptyState always adds the hint', () => {
    render(<EmptyState message="نتیجه‌ای نیست" />);
    expect(screen.getByText('نتیجه‌ای نیست')).toBeTruthy();
    expect(screen.getByText('فیلترها یا عبارت جست‌وجو را تغییر دهید.')).toBeTruthy();
  });
});
