// Broken media and playlists, handed to the real screens through the devapi's faults. For each the
// screen should say that it cannot play (or, where the media is merely large, play): never wait
// for ever, never stop without a word.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const base64 = (bytes) => Buffer.from(bytes).toString('base64');

// Bytes that look like nothing in particular, the same in every run.
function noise(length, seed) {
  const bytes = Buffer.alloc(length);
  let state = seed >>> 0;
  for (let i = 0; i < length; i++) {
    state = (state * 1664525 + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

// The file's own head up to `keep` bytes, then noise to its full length.
function headThenNoise(file, keep) {
  const noiseBlock = noise(64 * 1024, 7);
  return [
    { base64: base64(file.subarray(0, keep)) },
    { base64: base64(noiseBlock), times: Math.ceil((file.length - keep) / noiseBlock.length) },
  ];
}

// Matroska: the head ends where the first cluster (the first media) begins.
const CLUSTER_ID = Buffer.from([0x1f, 0x43, 0xb6, 0x75]);
// MP4 with the index in front: the head ends where the media box's payload begins.
const mediaBoxStart = (file) => file.indexOf('mdat') + 4;

const LIVE_HEAD = '#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:1\n';
const playlist = (parts, type = 'application/vnd.apple.mpegurl') => ({ body: parts, content_type: type });

// Where each case plays: `adapter` the watch screen's Matroska through the remux adapter,
// `direct` the watch screen's archive MP4, `live` a channel, `video-only` the watch screen on a
// Matroska file without sound (no fault: the adapter refuses it). `expect` lists the outcomes that
// count as handled besides the error message.
export function hostileCases(media, stream) {
  const matroska = readFileSync(join(media, 'h264-aac-2audio.mkv'));
  const mp4 = readFileSync(join(media, 'h264-aac.mp4'));
  const proxy = `/api/v1/live-streams/${stream}/proxy`;
  const segment = (name) => `/api/v1/live-streams/${stream}/segments/${name}.ts`;
  const broken = [0, 1, 2, 3, 4, 5].map((n) => `9000000${n}`);
  const segments = (names) => names.map((name) => ({ text: `#EXTINF:2.000,\nsegments/${name}.ts\n` }));
  return [
    {
      name: 'truncated Matroska (first 400 kB of 16 MB)',
      where: 'adapter',
      faults: (path) => [
        { path, body: [{ base64: base64(matroska.subarray(0, 400_000)) }], content_type: 'video/x-matroska' },
      ],
      expect: ['ended'],
    },
    {
      name: 'Matroska with noise after its header',
      where: 'adapter',
      faults: (path) => [
        { path, body: headThenNoise(matroska, matroska.indexOf(CLUSTER_ID)), content_type: 'video/x-matroska' },
      ],
      expect: [],
    },
    {
      name: 'zero-byte Matroska',
      where: 'adapter',
      faults: (path) => [{ path, body: [], content_type: 'video/x-matroska' }],
      expect: [],
    },
    { name: 'Matroska without sound', where: 'video-only', faults: () => [], expect: [] },
    {
      name: 'zero-byte MP4 played directly',
      where: 'direct',
      faults: (path) => [{ path, body: [], content_type: 'video/mp4' }],
      expect: [],
    },
    {
      name: 'MP4 with noise after its index, played directly',
      where: 'direct',
      faults: (path) => [{ path, body: headThenNoise(mp4, mediaBoxStart(mp4)), content_type: 'video/mp4' }],
      expect: [],
    },
    {
      name: 'live playlist whose segments answer 404',
      where: 'live',
      faults: () => [
        { path: proxy, ...playlist([{ text: LIVE_HEAD }, ...segments(['missing-a', 'missing-b', 'missing-c'])]) },
      ],
      expect: [],
    },
    {
      name: 'live playlist whose segments answer 500',
      where: 'live',
      faults: () => [
        { path: proxy, ...playlist([{ text: LIVE_HEAD }, ...segments(broken)]) },
        ...broken.map((name) => ({ path: segment(name), status: 500 })),
      ],
      expect: [],
    },
    {
      name: 'live playlist naming itself as its variant',
      where: 'live',
      faults: () => [
        {
          path: proxy,
          ...playlist([{ text: '#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nproxy\n' }]),
        },
      ],
      expect: [],
    },
    {
      name: 'live playlist naming itself as its segments',
      where: 'live',
      faults: () => [
        { path: proxy, ...playlist([{ text: LIVE_HEAD }, { text: '#EXTINF:2.000,\nproxy\n', times: 3 }]) },
      ],
      expect: [],
    },
    {
      name: 'live playlist of 100,000 segments',
      where: 'live',
      faults: () => [
        {
          path: proxy,
          ...playlist([
            { text: LIVE_HEAD.replace('SEQUENCE:1', 'SEQUENCE:0') },
            { text: '#EXT-X-DISCONTINUITY\n#EXTINF:2.000,\nsegments/{n}.ts\n', times: 100_000 },
          ]),
        },
      ],
      // The segments are the channel's own, so playing is as right as saying it cannot.
      expect: ['played'],
    },
  ];
}
