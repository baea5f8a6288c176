// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BufferSource, FilePathSource, type Source } from 'mediabunny';
import { describe, expect, it } from 'vitest';
import { containerOf, openMedia } from './container';

const repo = fileURLToPath(new URL('../../../../', import.meta.url));
const media = process.env.CINAVO_MEDIA_DIR ?? execFileSync(join(repo, 'scripts/media.sh'), { encoding: 'utf8' }).trim();

const file = (name: string) => new FilePathSource(join(media, name));
const bytes = (text: string) => new BufferSource(new TextEncoder().encode(text));
// The kit reads a playlist only from an address, so it goes through a file.
function playlist(): Source {
  const path = join(mkdtempSync(join(tmpdir(), 'cinavo-container-')), 'index.m3u8');
  writeFileSync(path, '#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nsegment.ts\n#EXT-X-ENDLIST\n');
  return new FilePathSource(path);
}
// The first stretch of the two-audio sample: its header intact, its clusters cut off.
const headOf = (name: string, length: number) => new BufferSource(readFileSync(join(media, name)).subarray(0, length));

async function nameOf(source: Source): Promise<string> {
  const input = openMedia(source);
  try {
    return (await containerOf(input)).name;
  } catch (error) {
    return `fails: ${String(error)}`;
  } finally {
    input.dispose();
  }
}

describe('the container of an input', () => {
  it.each<[string, () => Source, string]>([
    ['the Matroska with two audio tracks', () => file('h264-aac-2audio.mkv'), 'Matroska'],
    ['the video-only Matroska', () => file('h264-video-only.mkv'), 'Matroska'],
    ['a Matroska cut short after its header', () => headOf('h264-aac-2audio.mkv', 64 * 1024), 'Matroska'],
    ['WebM, Matroska by structure but not by document type', () => file('vp9-opus.webm'), 'WebM'],
    ['MP4', () => file('h264-aac.mp4'), 'MP4'],
    ['an HLS playlist', playlist, 'HTTP Live Streaming (HLS)'],
    [
      'an error page answered as the file',
      () => bytes('<h1>Bad gateway</h1>'),
      'fails: RemuxError: Unrecognised container',
    ],
    ['a JSON envelope', () => bytes('{"success":false}'), 'fails: RemuxError: Unrecognised container'],
    ['an empty body', () => bytes(''), 'fails: RemuxError: Unrecognised container'],
  ])('%s: %s', async (_case, source, expected) => {
    expect(await nameOf(source())).toBe(expected);
  });
});
