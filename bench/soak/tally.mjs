// What the soak counts per phase and path, the evidence of every failure, and the rows it makes of
// them for the benchmark table.
import { appendFileSync } from 'node:fs';
import { median, percentile } from '../table.mjs';

export const PATHS = {
  adapter: 'Matroska through the adapter',
  mp4: 'archive MP4 played directly',
  webm: 'archive WebM played directly',
  'offline-mkv': 'downloaded Matroska, offline player',
  'offline-mp4': 'downloaded MP4, offline player',
  'offline-webm': 'downloaded WebM, offline player',
  live: 'live channel',
};

const emptyPath = () => ({
  starts: 0,
  started: 0,
  startMs: [],
  seeks: 0,
  actions: 0,
  playedOn: 0,
  // Milliseconds of the n-th jump to a random position, by n, so that two paths compare the
  // same jumps.
  jumps: new Map(),
  otherSeekMs: [],
  // Seeks made while the media source was taking in a piece (the rest found no append in 6 s).
  appendTries: 0,
  duringAppend: 0,
  // Arrow presses after which the element did not even begin to seek.
  keysIgnored: 0,
  adapterErrors: 0,
  mediaErrors: 0,
  stalls: 0,
  hangs: 0,
});

export class Tally {
  constructor(phase, evidenceFile) {
    this.phase = phase;
    this.evidenceFile = evidenceFile;
    this.paths = Object.fromEntries(Object.keys(PATHS).map((key) => [key, emptyPath()]));
    this.hostile = [];
    this.hangs = 0;
    this.cut = null;
  }

  // A failure with what the screen, the media element and the page said at the time.
  fail(path, what, evidence = {}) {
    appendFileSync(this.evidenceFile, `${JSON.stringify({ phase: this.phase, path, what, ...evidence })}\n`);
    console.log(`  [${this.phase}] ${PATHS[path] ?? path}: ${what}${evidence.detail ? ` — ${evidence.detail}` : ''}`);
  }

  // What a case that went as it should left behind, for the record.
  note(path, what, evidence = {}) {
    appendFileSync(
      this.evidenceFile,
      `${JSON.stringify({ phase: this.phase, path, what, handled: true, ...evidence })}\n`,
    );
    console.log(`  [${this.phase}] ${path}: ${what}`);
  }

  hang(path, error, during = '') {
    this.hangs += 1;
    if (this.paths[path]) this.paths[path].hangs += 1;
    this.fail(path, `${during ? `${during}: ` : ''}${error.message}`, {
      detail:
        error.backtraces.map((b) => `web process ${b.pid}: ${b.top} (${b.file})`).join('; ') || 'no web process found',
    });
  }
}

const sum = (tally, field) => Object.values(tally.paths).reduce((total, path) => total + path[field], 0);
const byPath = (tally, show) =>
  Object.entries(tally.paths)
    .map(([key, path]) => [PATHS[key], show(path)])
    .filter(([, text]) => text !== null)
    .map(([name, text]) => `${name} ${text}`)
    .join('; ');

// Seek times of the same jumps on both paths, paired by their number.
function pairedJumps(path, reference) {
  const pairs = [...path.jumps].filter(([index]) => reference.jumps.has(index));
  return { mine: pairs.map(([, ms]) => ms), theirs: pairs.map(([index]) => reference.jumps.get(index)) };
}

export function rowsOf(tally, machine) {
  const phase = `soak, ${tally.phase}`;
  const zero = { most: 0, unit: '' };
  const rows = [];
  const count = (name, value, unit, note) => rows.push({ name: `${phase}: ${name}`, goal: zero, value, unit, note });
  const starts = sum(tally, 'starts');
  count(
    'starts that did not play',
    starts - sum(tally, 'started'),
    `of ${starts}`,
    `played/tried ${byPath(tally, (p) => (p.starts ? `${p.started}/${p.starts}` : null))}; ` +
      `median start → playing ${byPath(tally, (p) => (p.startMs.length ? `${Math.round(median(p.startMs))} ms` : null))}`,
  );
  const actions = sum(tally, 'actions');
  count(
    'seeks after which playback did not go on',
    actions - sum(tally, 'playedOn'),
    `of ${actions} seek actions`,
    `${sum(tally, 'seeks')} seeks in ${actions} actions (jumps to random positions, arrow presses, a held arrow key ` +
      `of ten presses in a second after a jump near the start, a seek while a piece was being appended); ` +
      `played on/actions ${byPath(tally, (p) => (p.actions ? `${p.playedOn}/${p.actions} (${p.seeks} seeks)` : null))}; ` +
      `seeks made while a piece was being appended ${sum(tally, 'duringAppend')} of ${sum(tally, 'appendTries')} tried; ` +
      `arrow presses the screen did not seek on ${byPath(tally, (p) => (p.keysIgnored ? String(p.keysIgnored) : null)) || 'none'}`,
  );
  count(
    'adapter errors',
    sum(tally, 'adapterErrors'),
    '',
    `the error message shown with no media error: ${byPath(tally, (p) => (p.adapterErrors ? String(p.adapterErrors) : null)) || 'none'}`,
  );
  count(
    'media errors',
    sum(tally, 'mediaErrors'),
    '',
    `the <video> element's error event: ${byPath(tally, (p) => (p.mediaErrors ? String(p.mediaErrors) : null)) || 'none'}`,
  );
  count(
    'unexplained stalls (> 5 s without progress)',
    sum(tally, 'stalls'),
    '',
    `while playing, not paused, not seeking: ${byPath(tally, (p) => (p.stalls ? String(p.stalls) : null)) || 'none'}`,
  );
  count(
    'web process hangs (a call unanswered 10 s)',
    tally.hangs,
    '',
    `during ${byPath(tally, (p) => (p.hangs ? String(p.hangs) : null)) || 'no start or seek'}, the rest during ` +
      `broken media; backtraces under ${machine.folder}/hangs`,
  );
  const silent = tally.hostile.filter((c) => !c.handled);
  count(
    'hostile media hung or silent',
    silent.length,
    `of ${tally.hostile.length}`,
    tally.hostile.map((c) => `${c.name}: ${c.outcome}${c.handled ? '' : ' (NOT HANDLED)'}`).join('; '),
  );
  const reference = tally.paths.mp4;
  for (const key of Object.keys(PATHS).filter((k) => k !== 'mp4' && k !== 'live')) {
    const { mine, theirs } = pairedJumps(tally.paths[key], reference);
    const name = `${phase}: seek → playing p95, ${PATHS[key]}`;
    if (mine.length < 3) {
      rows.push({
        name,
        goal: { most: 1.5 },
        missing: `${mine.length} jumps measured on both this path and the direct MP4`,
      });
      continue;
    }
    const p95 = percentile(mine, 0.95);
    const referenceP95 = percentile(theirs, 0.95);
    rows.push({
      name,
      goal: { most: 1.5 },
      value: Math.round(p95),
      unit: 'ms',
      reference: `the same ${theirs.length} jumps on the direct MP4 ${Math.round(referenceP95)} ms`,
      ratio: p95 / referenceP95,
      note:
        `median ${Math.round(median(mine))} ms against ${Math.round(median(theirs))} ms` +
        (tally.paths[key].otherSeekMs.length
          ? `; its other seeks (arrow presses, held keys, seeks during an append) median ` +
            `${Math.round(median(tally.paths[key].otherSeekMs))} ms, p95 ` +
            `${Math.round(percentile(tally.paths[key].otherSeekMs, 0.95))} ms`
          : ''),
    });
  }
  rows[0].note += `; the phase took ${tally.took}`;
  if (tally.cut) rows[0].note += `; ${tally.cut}`;
  rows[0].note += `; ${machine.describe()}`;
  return rows;
}
