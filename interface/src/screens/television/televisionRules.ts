import type { LiveChannel, LiveChannelPage, LiveStream } from '../../client/live';
import { TELEVISION_TEXTS, LIVE_PLAYER_TEXTS } from './texts';

export const SEARCH_SETTLE_MS = 350;
export const FIRST_LIVE_PAGE = 1;

const persianDigits = new Intl.NumberFormat('fa-IR', { useGrouping: false });

export function appliedSearch(typed: string): string {
  return typed.trim();
}

export function nextLivePage(last: LiveChannelPage): number | undefined {
  return last.pagination.hasMore ? last.pagination.currentPage + 1 : undefined;
}

export function emptyChannelsText(appliedText: string): string {
  return appliedText === '' ? TELEVISION_TEXTS.noChannels : TELEVISION_TEXTS.noMatch;
}

export function channelCategoryLine(channel: LiveChannel): string {
  if (channel.categories.length === 0) return TELEVISION_TEXTS.noCategories;
  return channel.categories.map((category) => category.name).join(' · ');
}

// `index` counts from 0; the fallback reads the position from 1.
export function streamChipLabel(stream: LiveStream, index: number): string {
  return stream.quality ?? stream.label ?? LIVE_PLAYER_TEXTS.streamByPosition(persianDigits.format(index + 1));
}
