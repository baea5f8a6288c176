import { describe, expect, it } from 'vitest';
import { canSendComment, commentDateText, pagerText, repliesToggleText } from './commentRules';

describe('comment rules', () => {
  it.each([
    ['two letters inside spaces', '  ab  ', false, false],
    ['three letters', 'abc', false, true],
    ['three letters inside spaces and new lines', '\n abc \n', false, true],
    ['only spaces', '      ', false, false],
    ['three Persian letters', 'خوب', false, true],
    ['a good text while sending', 'abcdef', true, false],
  ])('%s can be sent: %s', (_case, text, sending, expected) => {
    expect(canSendComment(text, sending)).toBe(expected);
  });

  it.each([
    [1, 3, 'صفحه ۱ از ۳'],
    [12, 40, 'صفحه ۱۲ از ۴۰'],
  ])('page %i of %i reads %s', (current, last, text) => {
    expect(pagerText(current, last)).toBe(text);
  });

  it.each([
    [12, false, '12 پاسخ'],
    [1, false, '1 پاسخ'],
    [12, true, 'بستن پاسخ‌ها'],
  ])('the toggle of %i replies (open: %s) reads %s', (count, open, text) => {
    expect(repliesToggleText(count, open)).toBe(text);
  });

  it('writes the date in the Persian calendar, and an unreadable one as it came', () => {
    expect(commentDateText('2026-12-13T10:00:00Z')).toBe('۲۲ آذر ۱۴۰۵');
    expect(commentDateText('yesterday')).toBe('yesterday');
  });
});
