import type { SubtitleTrack } from '../client/titles';

export type SubtitleChoice = { kind: 'default' } | { kind: 'off' } | { kind: 'track'; id: string };

export interface SubtitleCue {
  start: number;
  end: number;
  text: string;
}

export function effectiveSubtitle(choice: SubtitleChoice, tracks: readonly SubtitleTrack[]): SubtitleTrack | null {
  if (choice.kind === 'off') return null;
  if (choice.kind === 'track') {
    const chosen = tracks.find((track) => track.id === choice.id);
    if (chosen) return chosen;
  }
  return tracks.find((track) => track.isDefault) ?? tracks[0] ?? null;
}

export function subtitleChipLabel(track: SubtitleTrack): string {
  return `${track.label} · ${track.language}`;
}

const ARROW = '-->';
// Minutes and seconds above 59 are taken as written.
const TIME = /^(?:(\d+):)?(\d{2}):(\d{2})[.,](\d{3})$/;
const TAG = /<[^>]+>/g;
// The line shows a cue over the picture in a box at most 760 wide: real cues are a line or two,
// and a longer text would only cover the picture and cost its layout.
const MAX_CUE_CHARACTERS = 1_000;

// Cut on a whole character: a pair of surrogates is never split.
function cutCueText(text: string): string {
  if (text.length <= MAX_CUE_CHARACTERS) return text;
  const end = /[\uD800-\uDBFF]/.test(text.charAt(MAX_CUE_CHARACTERS - 1)) ? MAX_CUE_CHARACTERS - 1 : MAX_CUE_CHARACTERS;
  return text.slice(0, end).trimEnd();
}

function parseTime(text: string): number | null {
  const match = TIME.exec(text);
  if (!match) return null;
  const [, hours = '0', minutes = '0', seconds = '0', millis = '0'] = match;
  return Number(hours) * 3600 + Number(minutes) * 60 + Number(seconds) + Number(millis) / 1000;
}

function parseBlock(block: string): SubtitleCue | null {
  const lines = block.split('\n').filter((line) => line !== '');
  const arrowAt = lines.findIndex((line) => line.includes(ARROW));
  if (arrowAt === -1) return null;
  const [startText = '', endPart = ''] = (lines[arrowAt] ?? '').split(ARROW);
  const start = parseTime(startText.trim());
  const end = parseTime(endPart.trim().split(/\s+/)[0] ?? '');
  const text = lines
    .slice(arrowAt + 1)
    .join('\n')
    .replace(TAG, '')
    .trim();
  if (start === null || end === null || end <= start || text === '') return null;
  return { start, end, text: cutCueText(text) };
}

// WebVTT as the service writes it; SubRip parses by the same rules (comma before the
// milliseconds, the sequence number before the times is ignored). Cues keep the file's order.
export function parseWebVtt(text: string): SubtitleCue[] {
  const normalised = text.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n');
  return normalised
    .split(/\n{2,}/)
    .map(parseBlock)
    .filter((cue) => cue !== null);
}

// Overlapping cues show the one written first.
export function cueTextAt(cues: readonly SubtitleCue[], time: number): string {
  return cues.find((cue) => cue.start <= time && cue.end > time)?.text ?? '';
}
