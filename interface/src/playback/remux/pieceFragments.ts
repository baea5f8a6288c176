// A piece is a fragmented MP4 written as ftyp, moov, then one moof and mdat pair per fragment (the
// muxer starts a fragment at each video key frame). A seek into a piece waits only for the
// fragments up to its target, so the piece can go to the buffer in two appends, split where a
// fragment begins.

interface Box {
  type: string;
  // Where the box begins, and where its content begins and ends.
  offset: number;
  start: number;
  end: number;
}

// The boxes inside `bytes` from `start` to `end`; a box whose size runs past the end stops the list.
function boxesIn(view: DataView, start: number, end: number): Box[] {
  const boxes: Box[] = [];
  for (let at = start; at + 8 <= end;) {
    let size = view.getUint32(at);
    let header = 8;
    if (size === 1) {
      if (at + 16 > end) break;
      size = Number(view.getBigUint64(at + 8));
      header = 16;
    } else if (size === 0) {
      size = end - at;
    }
    if (size < header || at + size > end) break;
    const type = String.fromCharCode(
      view.getUint8(at + 4),
      view.getUint8(at + 5),
      view.getUint8(at + 6),
      view.getUint8(at + 7),
    );
    boxes.push({ type, offset: at, start: at + header, end: at + size });
    at += size;
  }
  return boxes;
}

const child = (view: DataView, box: Box, type: string) =>
  boxesIn(view, box.start, box.end).find((b) => b.type === type);

// Each track's time scale, by track id, from the moov's tkhd and mdhd boxes.
function timeScales(view: DataView, moov: Box): Map<number, number> {
  const scales = new Map<number, number>();
  for (const trak of boxesIn(view, moov.start, moov.end).filter((b) => b.type === 'trak')) {
    const tkhd = child(view, trak, 'tkhd');
    const mdia = child(view, trak, 'mdia');
    const mdhd = mdia && child(view, mdia, 'mdhd');
    if (!tkhd || !mdhd) continue;
    const id = view.getUint32(tkhd.start + (view.getUint8(tkhd.start) === 1 ? 20 : 12));
    const scale = view.getUint32(mdhd.start + (view.getUint8(mdhd.start) === 1 ? 20 : 12));
    if (scale > 0) scales.set(id, scale);
  }
  return scales;
}

// Where a fragment's media begins, in seconds: the earliest decode time of its tracks.
function fragmentStart(view: DataView, moof: Box, scales: Map<number, number>): number | null {
  let earliest: number | null = null;
  for (const traf of boxesIn(view, moof.start, moof.end).filter((b) => b.type === 'traf')) {
    const tfhd = child(view, traf, 'tfhd');
    const tfdt = child(view, traf, 'tfdt');
    const scale = tfhd && scales.get(view.getUint32(tfhd.start + 4));
    if (!tfdt || !scale) continue;
    const decodeTime =
      view.getUint8(tfdt.start) === 1 ? Number(view.getBigUint64(tfdt.start + 4)) : view.getUint32(tfdt.start + 4);
    const seconds = decodeTime / scale;
    earliest = earliest === null ? seconds : Math.min(earliest, seconds);
  }
  return earliest;
}

// The offset of the first fragment that begins at or after `time`, after at least one fragment;
// null when there is none, or the piece is not laid out as above.
export function fragmentOffsetFrom(bytes: Uint8Array, time: number): number | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const boxes = boxesIn(view, 0, bytes.byteLength);
  const moov = boxes.find((b) => b.type === 'moov');
  if (!moov) return null;
  const scales = timeScales(view, moov);
  let fragments = 0;
  for (const box of boxes) {
    if (box.type !== 'moof') continue;
    const start = fragmentStart(view, box, scales);
    if (start === null) return null;
    if (fragments > 0 && start >= time) return box.offset;
    fragments += 1;
  }
  return null;
}
