import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { SubtitleTrack } from '../client/titles';
import { cueTextAt, effectiveSubtitle, parseWebVtt, type SubtitleChoice } from './subtitles';

const PLAIN = 'WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.500\nسلام\n\n00:00:03.000 --> 00:00:04.000\nدو\nخط';

describe('parseWebVtt', () => {
  it('reads cues in file order and ignores the header and the cue identifiers', () => {
    expect(parseWebVtt(PLAIN)).toEqual([
      { start: 1, end: 2.5, text: 'سلام' },
      { start: 3, end: 4, text: 'دو\nخط' },
    ]);
  });

  it('parses a file with a byte-order mark and CR LF or lone CR line ends like the plain one', () => {
    expect(parseWebVtt(`\uFEFF${PLAIN.replace(/\n/g, '\r\n')}`)).toEqual(parseWebVtt(PLAIN));
    expect(parseWebVtt(PLAIN.replace(/\n/g, '\r'))).toEqual(parseWebVtt(PLAIN));
  });

  it.each([
    ['no hours', '00:01.000 --> 00:04.000', 1, 4],
    ['hours of one digit', '1:02:03.500 --> 1:02:05.000', 3723.5, 3725],
    ['a comma before the milliseconds', '00:00:01,000 --> 00:00:02,000', 1, 2],
    ['cue settings after the end', '00:00:01.000 --> 00:00:02.000 align:start line:90%', 1, 2],
    ['minutes and seconds past 59', '00:75:80.000 --> 01:75:80.000', 4580, 8180],
    ['many hour digits', '100:00:00.000 --> 100:00:01.000', 360000, 360001],
  ])('accepts %s', (_, timing, start, end) => {
    expect(parseWebVtt(`${timing}\nمتن`)).toEqual([{ start, end, text: 'متن' }]);
  });

  it.each([
    ['two millisecond digits', '00:00:01.5 --> 00:00:02.000\nمتن'],
    ['one minute digit', '0:01.000 --> 0:02.000\nمتن'],
    ['an end equal to the start', '00:00:01.000 --> 00:00:01.000\nمتن'],
    ['an end before the start', '00:00:02.000 --> 00:00:01.000\nمتن'],
    ['a text of tags only', '00:00:01.000 --> 00:00:02.000\n<i></i><b> </b>'],
    ['no text', '00:00:01.000 --> 00:00:02.000'],
    ['no end', '00:00:01.000 -->\nمتن'],
    ['a time with trailing letters', '00:00:01.000x --> 00:00:02.000\nمتن'],
  ])('drops a cue with %s and keeps the others', (_, bad) => {
    expect(parseWebVtt(`WEBVTT\n\n${bad}\n\n00:00:05.000 --> 00:00:06.000\nبعدی`)).toEqual([
      { start: 5, end: 6, text: 'بعدی' },
    ]);
  });

  it('strips tags but leaves character references as written', () => {
    expect(parseWebVtt('00:00:01.000 --> 00:00:02.000\n<i>تام</i> &amp; <b>جری</b> <c.yellow>!</c>')).toEqual([
      { start: 1, end: 2, text: 'تام &amp; جری !' },
    ]);
  });

  it('keeps a block together across a line of spaces, so the second timing becomes text', () => {
    const text = '00:00:01.000 --> 00:00:02.000\nیک\n  \n00:00:03.000 --> 00:00:04.000\nدو';
    expect(parseWebVtt(text)).toEqual([{ start: 1, end: 2, text: 'یک\n  \n00:00:03.000 --> 00:00:04.000\nدو' }]);
  });

  it('reads SubRip text', () => {
    const srt = '1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:02,500 --> 00:00:03,000\r\nTwo\r\n';
    expect(parseWebVtt(srt)).toEqual([
      { start: 1, end: 2, text: 'One' },
      { start: 2.5, end: 3, text: 'Two' },
    ]);
  });

  it('skips comment, style and region blocks', () => {
    const text =
      'WEBVTT\n\nNOTE a comment\n\nSTYLE\n::cue { color: red }\n\nREGION\nid:r\n\n00:00:01.000 --> 00:00:02.000\nمتن';
    expect(parseWebVtt(text)).toEqual([{ start: 1, end: 2, text: 'متن' }]);
  });

  it.each([
    ['a long line', 'ی'.repeat(5_000), 'ی'.repeat(1_000)],
    ['a character of two code units at the cut', `${'a'.repeat(999)}😀${'b'.repeat(10)}`, 'a'.repeat(999)],
    ['a line exactly as long as the cut', 'c'.repeat(1_000), 'c'.repeat(1_000)],
  ])('cuts the text of a cue with %s to 1,000 characters', (_case, text, shown) => {
    expect(parseWebVtt(`00:00:01.000 --> 00:00:02.000\n${text}`)).toEqual([{ start: 1, end: 2, text: shown }]);
  });

  // Pieces of subtitle files, so that arbitrary text also reaches timings, blocks and tags.
  const piece = fc.oneof(
    fc.constantFrom(
      'WEBVTT',
      '\n\n00:00:01.000 --> 00:00:02.000\n',
      '\uFEFF',
      '\n',
      '\n\n',
      '\r\n',
      '\r',
      ' \t',
      '-->',
      ' --> ',
      '00:00:01.000',
      '1:02:03,500',
      '99999999999999999999999:00:00.000',
      '00:00:01.5',
      'align:start',
      '<i>',
      '</b>',
      '<',
      '>',
      '&amp;',
      'متن',
      '\uD83D',
      'x'.repeat(1_500),
    ),
    fc.string({ unit: 'binary', maxLength: 12 }),
  );
  const subtitleText = fc.oneof(
    fc.string({ unit: 'binary' }),
    fc.array(piece, { maxLength: 40 }).map((pieces) => pieces.join('')),
  );

  it('reads any text to cues of a positive span and a bounded, non-empty text, without throwing', () => {
    fc.assert(
      fc.property(subtitleText, (text) => {
        for (const cue of parseWebVtt(text)) {
          expect(Number.isFinite(cue.start) && cue.start >= 0 && cue.end > cue.start).toBe(true);
          expect(cue.text.length).toBeGreaterThan(0);
          expect(cue.text.length).toBeLessThanOrEqual(1_000);
          expect(cue.text).not.toMatch(/\r/);
        }
      }),
      { numRuns: 10_000 },
    );
  });

  it('parses a text without any cue to an empty list', () => {
    expect(parseWebVtt('')).toEqual([]);
    expect(parseWebVtt('WEBVTT\n\nnothing here')).toEqual([]);
  });
});

describe('cueTextAt', () => {
  const cues = [
    { start: 1, end: 4, text: 'first' },
    { start: 2, end: 3, text: 'overlapped' },
    { start: 5, end: 6, text: 'last' },
  ];
  it.each([
    [0.5, ''],
    [1, 'first'],
    [2.5, 'first'],
    [4, ''],
    [5.99, 'last'],
    [6, ''],
  ])('at %s shows %j', (time, text) => {
    expect(cueTextAt(cues, time)).toBe(text);
  });
});

describe('effectiveSubtitle', () => {
  const track = (id: string, isDefault: boolean): SubtitleTrack => ({
    id,
    label: id,
    language: 'fa',
    playbackUrl: `/s/${id}`,
    isDefault,
    offsetMs: 0,
  });
  const withDefault = [track('a', false), track('b', true), track('c', true)];
  const withoutDefault = [track('a', false), track('b', false)];
  it.each<[string, SubtitleChoice, SubtitleTrack[], string | null]>([
    ['default picks the first flagged', { kind: 'default' }, withDefault, 'b'],
    ['default falls back to the first', { kind: 'default' }, withoutDefault, 'a'],
    ['default of an empty list', { kind: 'default' }, [], null],
    ['off', { kind: 'off' }, withDefault, null],
    ['a listed id', { kind: 'track', id: 'c' }, withDefault, 'c'],
    ['an id the file lacks falls back to the default', { kind: 'track', id: 'x' }, withDefault, 'b'],
  ])('%s', (_, choice, tracks, id) => {
    expect(effectiveSubtitle(choice, tracks)?.id ?? null).toBe(id);
  });
});
