import { Baby, FilmSlate, SoccerBall, TelevisionSimple } from '@phosphor-icons/react';
import { describe, expect, it } from 'vitest';
import type { LiveChannel, LiveChannelPage, LiveStream } from '../../client/live';
import { categoryIcon } from './categoryIcons';
import {
  appliedSearch,
  channelCategoryLine,
  emptyChannelsText,
  nextLivePage,
  streamChipLabel,
} from './televisionRules';

const stream = (quality: string | null, label: string | null): LiveStream => ({
  id: '1',
  quality,
  label,
  isPrimary: false,
});

describe('television rules', () => {
  it.each([
    ['kids', Baby],
    ['sports', SoccerBall],
    ['movies', FilmSlate],
    // Icons read the slug as sent: no lower-casing, no key making, nothing inherited.
    ['Kids_TV', TelevisionSimple],
    ['Sports', TelevisionSimple],
    ['constructor', TelevisionSimple],
    [undefined, TelevisionSimple],
  ])('gives the slug %s its icon', (slug, icon) => {
    expect(categoryIcon(slug)).toBe(icon);
  });

  it.each([
    [stream('720p', 'HD'), 0, '720p'],
    [stream(null, 'پشتیبان'), 0, 'پشتیبان'],
    [stream(null, null), 1, 'پخش ۲'],
  ])('names a stream chip', (candidate, index, name) => {
    expect(streamChipLabel(candidate, index)).toBe(name);
  });

  it('joins category names, or says what the channel is', () => {
    const channel = (names: string[]): LiveChannel => ({
      id: '1',
      slug: 'one',
      name: 'One',
      logoUrl: null,
      countryCode: null,
      isFeatured: false,
      categories: names.map((name, index) => ({ id: String(index), slug: name, name })),
      streams: [],
    });
    expect(channelCategoryLine(channel(['اخبار', 'اقتصاد']))).toBe('اخبار · اقتصاد');
    expect(channelCategoryLine(channel([]))).toBe('شبکه تلویزیونی');
  });

  it('applies a search of only spaces as no search, and the empty text follows it', () => {
    expect(appliedSearch('   ')).toBe('');
    expect(appliedSearch('  news ')).toBe('news');
    expect(emptyChannelsText(appliedSearch('   '))).toBe('شبکه فعالی پیدا نشد.');
    expect(emptyChannelsText('news')).toBe('شبکه‌ای با این نام پیدا نشد.');
  });

  it('asks for the next page only while the service says there is one', () => {
    const page = (currentPage: number, hasMore: boolean): LiveChannelPage => ({
      items: [],
      pagination: { currentPage, perPage: 48, lastPage: 2, total: 64, hasMore },
    });
    expect(nextLivePage(page(1, true))).toBe(2);
    expect(nextLivePage(page(2, false))).toBeUndefined();
  });
});
