import { COMMENTS_TEXTS } from './texts';

export const MIN_COMMENT_LENGTH = 3;
export const MAX_COMMENT_LENGTH = 2000;

export function canSendComment(text: string, sending: boolean): boolean {
  return !sending && text.trim().length >= MIN_COMMENT_LENGTH;
}

const persianNumber = new Intl.NumberFormat('fa-IR');

export function pagerText(currentPage: number, lastPage: number): string {
  return `${COMMENTS_TEXTS.pagePrefix}${persianNumber.format(currentPage)}${COMMENTS_TEXTS.pageOf}${persianNumber.format(lastPage)}`;
}

// The count stays in Western digits, as the service sends it.
export function repliesToggleText(count: number, open: boolean): string {
  return open ? COMMENTS_TEXTS.closeReplies : `${String(count)}${COMMENTS_TEXTS.repliesCountSuffix}`;
}

const mediumDate = new Intl.DateTimeFormat('fa-IR', { dateStyle: 'medium' });

// A date the service wrote in a form the parser does not know is shown as it came.
export function commentDateText(createdAt: string): string {
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? createdAt : mediumDate.format(date);
}
