// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readFileSync } from 'node:fs';
import { BufferSource, EncodedPacketSink, FilePathSource, Input, MP4, type InputTrack } from 'mediabunny';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openMedia } from './container';
import { openTracks, PieceMaker, type Piece } from './pieceMaker';

const repo = fileURLToPath(new URL('../../../../', import.meta.url));
const media = process.env.CINAVO_MEDIA_DIR ?? execFileSync(join(repo, 'scripts/media.sh'), { encoding: 'utf8' }).trim();

interface Timeline {
  video: { timestamp: number; key: boolean }[];
  audio: number[];
}

async function timestamps(track: InputTrack | null): Promise<{ timestamp: number; key: boolean }[]> {
  if (!track) throw new Error('missing track');
  const list = [];
  for await (const packet of new EncodedPacketSink(track).packets()) {
    list.push({ timestamp: packet.timestamp, key: packet.type === 'key' });
  }
  return list;
}

async function timelineOf(input: Input): Promise<Timeline> {
  const video = await timestamps(await input.getPrimaryVideoTrack());
  const audio = await timestamps(await input.getPrimaryAudioTrack());
  return { video, audio: audio.map((packet) => packet.timestamp) };
}

// Matroska keeps whole milliseconds; the MP4 time scale brings a rounding far below that.
const ms = (time: number) => Math.round(time * 1000) / 1000;

async function readPiece(piece: Piece): Promise<Timeline> {
  const input = new Input({ source: new BufferSource(piece.bytes), formats: [MP4] });
  try {
    const { video, audio } = await timelineOf(input);
    return { video: video.map((packet) => ({ ...packet, timestamp: ms(packet.timestamp) })), audio };
  } finally {
    input.dispose();
  }
}

function openFile(name: string): Input {
  return openMedia(new FilePathSource(join(media, name)));
}

describe('pieces of the two-audio Matroska', () => {
  const input = openFile('h264-aac-2audio.mkv');
  let source: Timeline;
  let duration: number;
  let maker: PieceMaker;

  beforeAll(async () => {
    source = await timelineOf(input);
    duration = (await input.getDurationFromMetadata()) ?? NaN;
    maker = new PieceMaker((await openTracks(input)).tracks, duration, () => false);
  });
  afterAll(() => input.dispose());

  async function piecesFrom(start: number, count = Infinity): Promise<{ start: number; timeline: Timeline }[]> {
    const pieces = [];
    for (let cursor = start; cursor < duration && pieces.length < count;) {
      const piece = await maker.make(cursor);
      if (!piece) throw new Error('no piece');
      pieces.push({ start: cursor, timeline: await readPiece(piece) });
      cursor = piece.end;
    }
    return pieces;
  }

  it('takes the default-flagged audio track, not the first one', async () => {
    const audio = await input.getAudioTracks();
    const primary = await input.getPrimaryAudioTrack();
    expect(audio).toHaveLength(2);
    expect(primary).toBe(audio[1]);
    expect((await openTracks(input)).codecs).toMatch(/^avc1\.[0-9A-F]{6}, mp4a\.40\.2$/i);
  });

  it('tiles the whole file from key frame to key frame, at most 12 seconds a piece, timestamps unchanged past the first picture', async () => {
    const pieces = await piecesFrom(0);
    const video = pieces.flatMap((piece) => piece.timeline.video);
    // All but the file's first picture, which comes a few frames after zero and is shown from zero.
    expect(source.video[0]?.timestamp).toBeGreaterThan(0);
    expect(video.map((packet) => packet.timestamp)).toEqual([
      0,
      ...source.video.slice(1).map((packet) => packet.timestamp),
    ]);
    for (const { timeline } of pieces) {
      expect(timeline.video[0]?.key).toBe(true);
      const times = timeline.video.map((packet) => packet.timestamp);
      expect(Math.max(...times) - Math.min(...times)).toBeLessThanOrEqual(12);
    }
    expect(pieces.length).toBeGreaterThanOrEqual(Math.ceil(duration / 12));

    // The audio starts with the file's and, like the picture, from zero; it is put back on its frame
    // grid: within a millisecond of the file, and every frame exactly once.
    const audio = pieces.flatMap((piece) => piece.timeline.audio);
    const expected = source.audio;
    expect(expected[0]).toBe(0);
    expect(audio).toHaveLength(expected.length);
    audio.forEach((time, i) => expect(Math.abs(time - (expected[i] ?? NaN))).toBeLessThanOrEqual(0.001));
  });

  it('ends a piece a seek waits for at the first key frame at or after the time asked, and goes on from there', async () => {
    const keys = source.video.filter((packet) => packet.key).map((packet) => packet.timestamp);
    const made = await piecesFrom(40, 2);
    const whole = made.flatMap((piece) => piece.timeline.video);
    const wholeAudio = made.flatMap((piece) => piece.timeline.audio);
    for (const endFrom of [41.5, 43, 44.1, 70]) {
      const head = await maker.make(40, undefined, endFrom);
      if (!head) throw new Error('no piece');
      const start = keys.findLast((key) => key <= 40) ?? NaN;
      const expectedEnd = Math.min(keys.find((key) => key >= endFrom && key > start) ?? Infinity, head.end);
      expect(head.end).toBe(expectedEnd);
      expect(head.end - start).toBeLessThanOrEqual(12);
      const headPiece = await readPiece(head);
      const rest = (await piecesFrom(head.end, 1))[0]?.timeline;
      // The two pieces hold what the pieces made without a seek hold, each frame once.
      const joined = [...headPiece.video, ...(rest?.video ?? [])];
      expect(joined).toEqual(whole.slice(0, joined.length));
      const joinedAudio = [...headPiece.audio, ...(rest?.audio ?? [])];
      expect(joinedAudio).toEqual(wholeAudio.slice(0, joinedAudio.length));
    }
  });

  it('lets consecutive pieces meet in the audio with neither overlap nor gap', async () => {
    const pieces = await piecesFrom(0);
    const step = 1024 / 48000;
    for (let i = 1; i < pieces.length; i++) {
      const before = pieces[i - 1]?.timeline.audio ?? [];
      const after = pieces[i]?.timeline.audio ?? [];
      expect((after[0] ?? NaN) - (before[before.length - 1] ?? NaN)).toBeCloseTo(step, 6);
    }
  });

  it.each([
    ['inside the file', 50],
    ['before the first frame', 0],
    ['exactly on a key frame', 36],
  ])('starts a piece for a cursor %s at the key frame at or before it', async (_case, cursor) => {
    const [piece] = await piecesFrom(cursor, 1);
    const key = source.video.filter((packet) => packet.key && packet.timestamp <= cursor).pop() ?? source.video[0];
    expect(piece?.timeline.video[0]?.timestamp).toBe(key === source.video[0] ? 0 : key?.timestamp);
    const audioStart =
      key === source.video[0] ? source.audio[0] : source.audio.filter((time) => time <= (key?.timestamp ?? 0)).pop();
    expect(Math.abs((piece?.timeline.audio[0] ?? NaN) - (audioStart ?? source.audio[0] ?? NaN))).toBeLessThanOrEqual(
      0.001,
    );
  });

  it('continues correctly after a jump back, dropping what it had read ahead', async () => {
    const ahead = await piecesFrom(60, 2);
    const back = await piecesFrom(12, 2);
    expect(ahead[1]?.timeline.video[0]?.timestamp).toBeGreaterThan(60);
    const start = source.video.findLastIndex((packet) => packet.key && packet.timestamp <= 12);
    const expected = source.video.slice(start, start + back.flatMap((piece) => piece.timeline.video).length);
    expect(back.flatMap((piece) => piece.timeline.video)).toEqual(expected);
  });

  it('says where the media runs out only on the last piece, which for the whole file is its duration', async () => {
    const ends: (number | null)[] = [];
    for (let cursor = 0; cursor < duration;) {
      const piece = await maker.make(cursor);
      if (!piece) throw new Error('no piece');
      ends.push(piece.mediaEnd);
      cursor = piece.end;
    }
    expect(ends.slice(0, -1).every((end) => end === null)).toBe(true);
    expect(Math.abs((ends.at(-1) ?? NaN) - duration)).toBeLessThan(0.1);
  });

  it('gives no piece once abandoned, and the same piece as ever when asked again', async () => {
    const first = await maker.make(0);
    if (!first) throw new Error('no piece');
    const abandon = new AbortController();
    abandon.abort();
    expect(await maker.make(first.end, abandon.signal)).toBeNull();
    const [again] = await piecesFrom(first.end, 1);
    const start = source.video.findIndex((packet) => packet.timestamp === first.end);
    expect(again?.timeline.video).toEqual(source.video.slice(start, start + (again?.timeline.video.length ?? 0)));
  });
});

// A download or an answer that ends early: the header promises two minutes, the clusters stop
// after three megabytes, about 21 seconds in.
describe('pieces of a Matroska cut short', () => {
  const cut = readFileSync(join(media, 'h264-aac-2audio.mkv')).subarray(0, 3_000_000);
  const input = openMedia(new BufferSource(cut));
  let maker: PieceMaker;
  let duration: number;

  beforeAll(async () => {
    duration = (await input.getDurationFromMetadata()) ?? NaN;
    maker = new PieceMaker((await openTracks(input)).tracks, duration, () => false);
  });
  afterAll(() => input.dispose());

  it('ends its last piece where the media runs out, far short of the duration', async () => {
    const pieces: Piece[] = [];
    for (let cursor = 0; cursor < duration;) {
      const piece = await maker.make(cursor);
      if (!piece) throw new Error('no piece');
      pieces.push(piece);
      cursor = piece.end;
    }
    const last = pieces.at(-1);
    expect(duration).toBeGreaterThan(119);
    expect(last?.end).toBe(duration);
    expect(last?.mediaEnd).toBeGreaterThan(12);
    expect(last?.mediaEnd).toBeLessThan(30);
  });

  it('answers a cursor past the cut with the same last stretch', async () => {
    const piece = await maker.make(60);
    expect(piece?.mediaEnd).toBeLessThan(30);
  });
});
