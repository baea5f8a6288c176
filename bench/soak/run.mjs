// Playback soak of the real host: starts and seeks on every container the service offers, through
// the real screens (the watch screen's Matroska through the remux adapter, its archive MP4 and WebM
// played directly, each container downloaded and played in the offline player, a live channel),
// and broken media handed over by the devapi's faults; first on a quiet machine, then with every
// core kept busy. It counts what did not play, what did not go on after a seek, errors, stalls and
// hangs of the web process, and times each jump against the same jump on the direct MP4.
// Run: bench/soak/run.sh (CINAVO_SOAK_SCALE=0.2 for a short look, CINAVO_SOAK_PHASES=quiet for one
// phase; the output folder is printed). Needs build/host/cinavo with interface/dist in it and
// build/devapi/cinavo-devapi; it holds the lock of port 8080 for the whole run.
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { record, render } from '../table.mjs';
import { hostileCases } from './hostile.mjs';
import { startLoad } from './load.mjs';
import {
  APPEND_SEEK_FALLBACK,
  DOWNLOAD_CARDS,
  DRAG,
  PLAY_AGAIN,
  PRESS,
  REPLAY,
  SEEK,
  SEEK_WHILE_APPENDING,
  SHOWN,
  STATE,
  STORED_DOWNLOADS,
} from './page.mjs';
import {
  api,
  clearFaults,
  films,
  setFault,
  signIn,
  startService,
  subscribe,
  untilAnswering,
  SERVICE,
} from './service.mjs';
import { Hang, HostSession } from './session.mjs';
import { PATHS, rowsOf, Tally } from './tally.mjs';

const root = process.env.CINAVO_ROOT ?? process.cwd();
const SCALE = Math.max(0.05, Number(process.env.CINAVO_SOAK_SCALE ?? 1));
const SEED = Number(process.env.CINAVO_SOAK_SEED ?? 1);
// A look at one phase alone: CINAVO_SOAK_PHASES=quiet (or loaded).
const PHASES = (process.env.CINAVO_SOAK_PHASES ?? 'quiet,loaded').split(',');
// Each phase stops starting new work after this, whatever is left of its plan.
const PHASE_MS = Math.max(3, 11 * SCALE) * 60_000;
const START_MS = 30_000;
const SEEK_MS = 15_000;
const HOSTILE_MS = 20_000;
const ACCOUNT = { email: 'user@cinavo.test', password: 'cinavo-user-1' };
const AUDIO_LABELS = { dubbed: 'دوبله فارسی', subtitled: 'زیرنویس‌دار', original: 'زبان اصلی' };
const ARROW = { right: '\uE014', left: '\uE012' };

// Per phase: starts per path, and the seek actions spread over them.
const PLAN = {
  adapter: { starts: 14, jump: 36, arrow: 8, held: 5, appending: 8 },
  mp4: { starts: 10, jump: 36, arrow: 6, held: 4 },
  webm: { starts: 4, jump: 10, held: 1 },
  'offline-mkv': { starts: 5, jump: 8, arrow: 1, held: 1, appending: 2 },
  'offline-mp4': { starts: 5, jump: 8, arrow: 1, held: 1, appending: 2 },
  'offline-webm': { starts: 4, jump: 8, arrow: 1, held: 1, appending: 2 },
  live: { starts: 8 },
};
const ROUNDS = 3;
const MSE_PATHS = new Set(['adapter', 'offline-mkv', 'offline-mp4', 'offline-webm']);
// Both players seek on the arrow keys through the same queue; on the offline player, whose time bar
// is the video's own, the held key's ten seeks are made by dragging along that bar instead, which
// bypasses the queue.
const KEY_PATHS = new Set(['adapter', 'mp4', 'webm']);

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const sizeText = (bytes) =>
  `${new Intl.NumberFormat('fa-IR', { maximumFractionDigits: 0 }).format(Math.max(1, Math.round(bytes / 1048576)))} مگابایت`;

// --- the catalogue the soak plays ---------------------------------------------------------------
async function chooseMedia(token) {
  const all = await films();
  const first = (film) => film.files[0];
  const matroska = all.filter((film) => first(film)?.url.endsWith('.mkv'));
  // The two-track sample is the largest Matroska; the smaller one has no sound.
  const largest = Math.max(...matroska.map((film) => first(film).size));
  const withSound = matroska.filter((film) => first(film).size === largest);
  const videoOnly = matroska.find((film) => first(film).size < largest);
  const archive = (film, ending) =>
    film.files.find((file) => file.audio === first(film).audio && file.quality === '480p' && file.url.endsWith(ending));
  const withWebm = withSound.filter((film) => archive(film, '.webm'));
  if (withSound.length < 4 || !videoOnly || withWebm.length < 2)
    throw new Error('the catalogue lacks the films the soak plays');
  const webm = withWebm[0];
  const external = await api(`/api/v1/playback/external-files/${archive(webm, '.webm').id}`, { token });
  const others = withSound.filter((film) => film !== webm && film !== withWebm[1]);
  const channels = (await api('/api/v1/live-channels?page=1')).data.filter((c) => c.streams.length > 0);
  return {
    watch: others.slice(0, 4),
    videoOnly,
    webm: {
      film: webm,
      // The watch screen offers one 480p file per sound; it gets the WebM's address for the MP4's.
      fault: { path: `/api/v1/playback/external-files/${archive(webm, '.mp4').id}`, json: external },
    },
    archive: (film) => archive(film, '.mp4'),
    downloads: {
      'offline-mkv': { film: others[0], file: first(others[0]) },
      'offline-mp4': { film: others[1], file: archive(others[1], '.mp4') },
      'offline-webm': { film: withWebm[1], file: archive(withWebm[1], '.webm') },
    },
    channels: channels.slice(0, 3),
    hostileChannel: channels[3],
  };
}

// --- one phase ------------------------------------------------------------------------------------
class Phase {
  constructor({ name, session, media, tally, deadline, jumps, chunk }) {
    Object.assign(this, { name, session, media, tally, deadline, jumps, chunk });
    this.jumpIndex = Object.fromEntries(Object.keys(PATHS).map((key) => [key, 0]));
    this.random = random(SEED + (name === 'loaded' ? 1000 : 0));
    this.recent = [];
    // Seeks timed since the last seek action began, whichever look took them from the page.
    this.timed = [];
    this.began = Date.now();
  }

  elapsed() {
    return `${((Date.now() - this.began) / 60000).toFixed(1)} min`;
  }

  get late() {
    return Date.now() > this.deadline;
  }

  // A look at the screen: stalls and media errors the probe saw are counted for the path (or kept
  // as evidence only, for a hostile case); the page's console and failures go with any evidence.
  async look(path) {
    const state = await this.session.run(STATE);
    const counted = this.tally.paths[path];
    this.recent = [...this.recent, ...state.console, ...state.failures].slice(-12);
    this.timed.push(...state.seeks);
    for (const error of state.mediaErrors) this.mediaErrorSeen = error;
    if (!counted) return state;
    for (const stall of state.stalls) {
      counted.stalls += 1;
      this.tally.fail(path, 'stalled more than 5 s', { detail: stall, console: this.recent });
    }
    for (const error of state.mediaErrors) {
      counted.mediaErrors += 1;
      this.tally.fail(path, 'media error', { detail: error, console: this.recent });
    }
    return state;
  }

  async press(label, within = null) {
    const deadline = Date.now() + 15_000;
    while (!(await this.session.run(PRESS, [label, within]))) {
      if (Date.now() > deadline) {
        const shown = await this.session.run(SHOWN).catch(() => 'the page did not say');
        throw new Error(`no control "${label}" shown in 15 s; shown: ${shown}`);
      }
    }
  }

  async replayReason(path, film) {
    if (!MSE_PATHS.has(path)) return undefined;
    let address;
    if (path === 'adapter') address = `${SERVICE}${film.files[0].url}`;
    else {
      const stored = await this.session.run(STORED_DOWNLOADS);
      address = stored.find((d) => d.title === film.name)?.localUri;
    }
    if (!address) return 'no address to replay';
    return this.session.run(REPLAY, [this.chunk, address, path !== 'adapter']);
  }

  // Polls the screen until `settled` names an outcome, or the time runs out.
  async watch(path, limit, settled) {
    const until = Date.now() + limit;
    for (;;) {
      const state = await this.look(path);
      const outcome = settled(state);
      if (outcome) return { outcome, state };
      if (Date.now() > until) return { outcome: 'timeout', state };
      await sleep(150);
    }
  }

  evidence(state, extra = {}) {
    return {
      detail: [
        state.described || 'no video',
        state.alerts.length ? `shown: ${state.alerts.join(' | ')}` : 'no message shown',
      ]
        .concat(state.mediaError ? [`media error ${state.mediaError.code}: ${state.mediaError.message}`] : [])
        .join('; '),
      console: this.recent,
      ...extra,
    };
  }

  // An error message shown counts for the adapter where the adapter plays and the element itself
  // reported nothing.
  async errorShown(path, film, state, when) {
    const counted = this.tally.paths[path];
    const fromElement = state.mediaError || this.mediaErrorSeen;
    if (!fromElement && MSE_PATHS.has(path)) counted.adapterErrors += 1;
    const reason = fromElement
      ? undefined
      : await this.replayReason(path, film).catch((e) => `replay failed: ${e.message}`);
    this.tally.fail(path, `the error message ${when}`, this.evidence(state, reason ? { adapterReplay: reason } : {}));
  }

  // --- where each path starts ---
  entry(path, film) {
    if (path === 'live') return 'cinavo://localhost/television';
    if (path.startsWith('offline')) return 'cinavo://localhost/downloads';
    return `cinavo://localhost/title/${film.slug}`;
  }

  async begin(path, film) {
    this.mediaErrorSeen = null;
    this.recent = [];
    if (path === 'live') return this.press(`پخش زنده ${film.name}`);
    if (path.startsWith('offline')) return this.press(`پخش آفلاین ${film.name}`);
    await this.press('تماشا');
    if (path === 'mp4' || path === 'webm') {
      await this.press('انتخاب کیفیت و نسخه صدا');
      await this.press('480p', '[role=dialog]');
    }
  }

  async leave(path) {
    const label = path.startsWith('offline') ? 'بازگشت به دانلودها' : 'بازگشت';
    await this.press(label).catch(() => this.session.open(this.entry(path, this.current)));
  }

  expected(path, source) {
    if (path === 'mp4') return /\/media\/archive\/.*\.mp4/.test(source);
    if (path === 'webm') return /\/media\/archive\/.*\.webm/.test(source);
    if (path === 'live') return source !== '';
    return source.startsWith('blob:');
  }

  // One start: the press that starts playback until the picture moves, then the seeks planned
  // for it.
  async start(path, film, actions) {
    const counted = this.tally.paths[path];
    counted.starts += 1;
    this.current = film;
    await this.begin(path, film);
    const { outcome, state } = await this.watch(path, START_MS, (s) => {
      if (s.alerts.length) return 'error';
      if (s.startMs !== null && this.expected(path, s.source)) return 'played';
      return null;
    });
    if (outcome === 'error') return this.errorShown(path, film, state, 'on starting');
    if (outcome !== 'played') {
      const reason = await this.replayReason(path, film).catch((e) => `replay failed: ${e.message}`);
      return this.tally.fail(
        path,
        'did not start within 30 s, no message shown',
        this.evidence(state, reason ? { adapterReplay: reason } : {}),
      );
    }
    counted.started += 1;
    counted.startMs.push(state.startMs);
    for (const action of actions) {
      if (this.late) return undefined;
      if (!(await this.seek(path, film, action, state.duration))) return undefined;
      // Plays a moment between seeks, where a stall would show.
      await sleep(700);
    }
    return undefined;
  }

  nextJump(path) {
    const index = this.jumpIndex[path]++;
    return { index, target: this.jumps[index % this.jumps.length] };
  }

  // One seek action and its wait until playback goes on; false when the player is done for.
  async seek(path, film, action, duration) {
    const counted = this.tally.paths[path];
    counted.actions += 1;
    this.timed = [];
    let jump = null;
    const last = Math.max(20, (Number.isFinite(duration) ? duration : 120) - 15);
    // Seeks keep clear of the end, but the time between them can still carry playback there.
    const now = await this.look(path);
    if (now.ended) await this.session.run(PLAY_AGAIN);
    if (action === 'jump' || (action === 'appending' && !MSE_PATHS.has(path))) {
      jump = this.nextJump(path);
      counted.seeks += 1;
      await this.session.run(SEEK, [Math.min(jump.target, last)]);
    } else if (action === 'arrow') {
      counted.seeks += 1;
      const key = now.time < last - 20 ? ARROW.right : ARROW.left;
      await this.session.perform([
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            { type: 'keyDown', value: key },
            { type: 'keyUp', value: key },
          ],
        },
      ]);
    } else if (action === 'held') {
      counted.seeks += 1;
      await this.session.run(SEEK, [2 + this.random() * 8]);
      if (!(await this.playedOn(path, film, 'after the jump before a held key'))) return false;
      counted.seeks += 10;
      if (KEY_PATHS.has(path)) {
        const presses = [];
        for (let i = 0; i < 10; i++)
          presses.push(
            { type: 'keyDown', value: ARROW.right },
            { type: 'pause', duration: 40 },
            { type: 'keyUp', value: ARROW.right },
            { type: 'pause', duration: 40 },
          );
        await this.session.perform([{ type: 'key', id: 'keyboard', actions: presses }]);
      } else {
        await this.session.run(DRAG, [(await this.look(path)).time + 10, 10]);
      }
    } else {
      counted.seeks += 2;
      counted.appendTries += 1;
      const first = 20 + this.random() * (last - 20);
      const target = 5 + this.random() * (last - 5);
      await this.session.run(SEEK_WHILE_APPENDING, [first, target]);
      const { outcome } = await this.watch(path, 6000, (s) => (s.appendSeekPending ? null : 'appended'));
      if (outcome === 'appended') counted.duringAppend += 1;
      else await this.session.run(APPEND_SEEK_FALLBACK, [target]);
    }
    const ms = await this.playedOn(path, film, action);
    if (ms === null) return false;
    counted.playedOn += 1;
    if (jump) counted.jumps.set(jump.index, ms);
    else counted.otherSeekMs.push(ms);
    return true;
  }

  // Waits until the last seek has played on; its milliseconds, or null after a failure.
  async playedOn(path, film, action) {
    let ms = null;
    const { outcome, state } = await this.watch(path, SEEK_MS, (s) => {
      if (this.timed.length) ms = this.timed.at(-1).ms;
      if (s.alerts.length) return 'error';
      if (s.keyIgnored) return 'ignored';
      if (!s.seekPending && ms !== null) return 'played';
      return null;
    });
    if (outcome === 'played') return ms;
    if (outcome === 'ignored') {
      this.tally.paths[path].keysIgnored += 1;
      this.tally.fail(
        path,
        `an arrow key moved nothing (${action}): this screen does not seek on it`,
        this.evidence(state),
      );
    } else if (outcome === 'error') await this.errorShown(path, film, state, `after a seek (${action})`);
    else this.tally.fail(path, `did not play on within 15 s after a seek (${action})`, this.evidence(state));
    return null;
  }

  // --- broken media ---
  async hostile(test) {
    const { media } = this;
    const film =
      test.where === 'video-only' ? media.videoOnly : test.where === 'live' ? media.hostileChannel : media.watch[3];
    const path = test.where === 'live' ? 'live' : test.where === 'direct' ? 'mp4' : 'adapter';
    const faultPath = test.where === 'direct' ? media.archive(film).url : film.files?.[0].url;
    const result = { name: test.name, outcome: '', handled: false };
    this.tally.hostile.push(result);
    await clearFaults();
    try {
      for (const fault of test.faults(faultPath)) await setFault(fault);
      await this.session.open(this.entry(path, film));
      await this.begin(path, film);
      let played = false;
      let moved = { time: null, at: Date.now() };
      const { outcome, state } = await this.watch('hostile', HOSTILE_MS, (s) => {
        if (s.alerts.length) return 'error shown';
        if (s.ended) return 'ended';
        if (s.startMs !== null) played = true;
        if (played && test.expect.includes('played')) return 'played';
        if (moved.time === null || Math.abs(s.time - moved.time) > 0.1) moved = { time: s.time, at: Date.now() };
        else if (played && !s.paused && Date.now() - moved.at > 8000) return 'stalled without a message';
        return null;
      });
      const at = `${(state.time ?? 0).toFixed(1)} s`;
      const stopped = Date.now() - moved.at > 3000;
      result.outcome =
        outcome !== 'timeout'
          ? outcome
          : !played
            ? 'nothing shown in 20 s'
            : stopped
              ? `stopped at ${at} without a message`
              : `still playing at ${at} after 20 s`;
      result.handled = outcome === 'error shown' || test.expect.includes(result.outcome);
      const reason = path === 'adapter' && !state.mediaError ? await this.replayReason('adapter', film) : undefined;
      const evidence = this.evidence(state, reason ? { adapterReplay: reason } : {});
      if (state.mediaError) result.outcome += ` (media error ${state.mediaError.code}: ${state.mediaError.message})`;
      if (reason) result.outcome += ` (the adapter alone: ${reason})`;
      if (result.handled) this.tally.note('hostile', `${test.name}: ${result.outcome}`, evidence);
      else this.tally.fail('hostile', `${test.name}: ${result.outcome}`, evidence);
    } catch (error) {
      if (!(error instanceof Hang)) {
        result.outcome = `the soak could not go on: ${error.message}`;
        throw error;
      }
      result.outcome = 'web process hang';
      this.tally.hang('hostile', error, test.name);
    } finally {
      await clearFaults();
    }
  }

  // --- the plan ---
  async run(cases, offlineFilms) {
    const rand = this.random;
    const plans = Object.entries(PLAN).map(([path, plan]) => {
      const starts = Math.max(1, Math.round(plan.starts * SCALE));
      const actions = [];
      for (const kind of ['jump', 'arrow', 'held', 'appending'])
        for (let i = 0; i < Math.round((plan[kind] ?? 0) * SCALE); i++) actions.push(kind);
      for (let i = actions.length - 1; i > 0; i--) {
        const j = Math.floor(rand() * (i + 1));
        [actions[i], actions[j]] = [actions[j], actions[i]];
      }
      const perStart = Array.from({ length: starts }, (_, n) => actions.filter((_, i) => i % starts === n));
      return { path, perStart };
    });
    const filmOf = (path, n) => {
      if (path === 'live') return this.media.channels[n % this.media.channels.length];
      if (path === 'webm') return this.media.webm.film;
      if (path.startsWith('offline')) return offlineFilms[path];
      return this.media.watch[n % 3];
    };
    // Starts of one path in a round share a page: each leaves the way a user does, back to where
    // the next one starts.
    for (let round = 0; round < ROUNDS; round++) {
      for (const { path, perStart } of plans) {
        const mine = perStart.filter((_, n) => n % ROUNDS === round);
        if (!mine.length) continue;
        if (path === 'webm') await setFault(this.media.webm.fault);
        try {
          let opened = null;
          for (const [n, actions] of mine.entries()) {
            if (this.late) break;
            const film = filmOf(path, path === 'live' ? round + n * ROUNDS : round);
            try {
              if (opened !== this.entry(path, film)) await this.session.open(this.entry(path, film));
              opened = this.entry(path, film);
              await this.start(path, film, actions);
              await this.leave(path);
            } catch (error) {
              opened = null;
              if (error instanceof Hang) this.tally.hang(path, error);
              else this.tally.fail(path, `the soak could not go on: ${error.message}`);
              await this.session.recover();
            }
          }
        } finally {
          if (path === 'webm') await clearFaults();
        }
      }
      console.log(`  [${this.name}] round ${round + 1} of ${ROUNDS}: starts and seeks done at ${this.elapsed()}`);
      for (const test of cases.filter((_, i) => i % ROUNDS === round)) {
        if (this.late) break;
        await this.hostile(test).catch(async (error) => {
          this.tally.fail('hostile', `${test.name}: the soak could not go on: ${error.message}`);
          await this.session.recover();
        });
      }
    }
    this.tally.took = this.elapsed();
    if (this.late)
      this.tally.cut = `the phase reached its ${(PHASE_MS / 60000).toFixed(1)} min limit and left the rest of its plan`;
  }
}

// --- downloads, made once through the title pages ------------------------------------------------
async function download(session, media, tally) {
  const pressed = (label, within = null) => session.run(PRESS, [label, within]);
  for (const { film, file } of Object.values(media.downloads)) {
    await session.open(`cinavo://localhost/title/${film.slug}`);
    if (!(await pressed('دانلود فیلم'))) throw new Error(`no download button on ${film.slug}`);
    const row = `دانلود ${file.quality} · ${AUDIO_LABELS[file.audio]}، ${sizeText(file.size)}`;
    if (!(await pressed(row, '[role=dialog]'))) throw new Error(`no row "${row}" in the download sheet`);
    // The sheet opens the downloads tab once the download is under way.
    const until = Date.now() + 20_000;
    while (!(await session.run(DOWNLOAD_CARDS)).some((card) => card.includes(film.name))) {
      if (Date.now() > until) throw new Error(`${film.name} did not reach the downloads tab`);
      await sleep(300);
    }
  }
  const until = Date.now() + 180_000;
  for (;;) {
    const cards = await session.run(DOWNLOAD_CARDS);
    const done = Object.values(media.downloads).every(({ film }) =>
      cards.some((card) => card.includes(film.name) && card.includes('آمادهٔ پخش آفلاین')),
    );
    if (done) break;
    if (Date.now() > until) {
      tally.fail('offline-mkv', `the downloads did not finish: ${cards.join(' | ')}`);
      break;
    }
    await sleep(1000);
  }
  return Object.fromEntries(Object.entries(media.downloads).map(([path, { film }]) => [path, film]));
}

// --- the run --------------------------------------------------------------------------------------
function adapterChunk() {
  const name = readdirSync(join(root, 'interface/dist/assets')).find(
    (f) => f.startsWith('desktop-media-') && f.endsWith('.js'),
  );
  if (!name) throw new Error('interface/dist has no desktop-media chunk');
  return `/assets/${name}`;
}

async function main() {
  const stamp = new Date().toISOString().replace(/[:.]/g, '-');
  const folder = join(root, 'build/soak', stamp);
  mkdirSync(folder, { recursive: true });
  console.log(`soak: scale ${SCALE}, output in ${folder}`);
  const evidenceFile = join(folder, 'failures.jsonl');
  const machine = {
    folder,
    loads: [],
    describe() {
      const loads = this.loads.map((l) => l.toFixed(1)).join(', ');
      return `load average at the phase's end ${loads} on ${availableParallelism()} cores`;
    },
  };
  const service = await startService(
    join(root, 'build/devapi/cinavo-devapi'),
    join(folder, 'devapi-data'),
    process.env.CINAVO_MEDIA_DIR,
    process.env.CINAVO_LIVE_MEDIA_DIR,
  );
  const rows = [];
  const session = new HostSession({ binary: join(root, 'build/host/cinavo'), folder, account: ACCOUNT });
  try {
    await untilAnswering();
    const token = await signIn(ACCOUNT.email, ACCOUNT.password);
    await subscribe(token);
    // The newest release is the running one, so no update notice stands over the screens.
    await api('/__dev/releases/fixture/current', { method: 'POST' });
    const media = await chooseMedia(token);
    const cases = hostileCases(process.env.CINAVO_MEDIA_DIR, media.hostileChannel.streams[0].id);
    const chunk = adapterChunk();
    await session.start();
    const setup = new Tally('set-up', evidenceFile);
    const offlineFilms = await download(session, media, setup);
    const draw = random(SEED);
    const jumps = Array.from({ length: 200 }, () => 3 + draw() * 97);
    for (const name of PHASES) {
      const tally = new Tally(name, evidenceFile);
      console.log(`== soak, ${name}`);
      const load = name === 'loaded' ? startLoad(PHASE_MS / 1000 + 180) : null;
      try {
        const phase = new Phase({ name, session, media, tally, deadline: Date.now() + PHASE_MS, jumps, chunk });
        await phase.run(cases, offlineFilms);
      } catch (error) {
        tally.fail('soak', `the phase ended early: ${error.stack ?? error}`);
        tally.cut = `the phase ended early: ${error.message}`;
      } finally {
        machine.loads = [loadavg()[0]];
        await load?.stop();
      }
      rows.push(...rowsOf(tally, machine));
    }
  } catch (error) {
    console.log(error.stack ?? error);
    rows.push({ name: 'soak', missing: `it stopped early: ${error.message}` });
  } finally {
    await session.stop().catch(() => undefined);
    service.kill('SIGTERM');
  }
  writeFileSync(join(folder, 'table.txt'), `${render(rows)}\n`);
  if (process.env.CINAVO_BENCH_ROWS) for (const row of rows) record(row);
  else console.log(`\n${render(rows)}`);
  console.log(`soak: the table is in ${join(folder, 'table.txt')}, every failure with its evidence in ${evidenceFile}`);
}

await main();
