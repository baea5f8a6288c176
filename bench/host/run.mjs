// Desktop host benchmarks, each against a reference measured in the same run:
//   1. bridge round trip against the web view's own fetch of a tiny scheme file;
//   2. egress body throughput as the interface reads it (base64 chunks through the bridge with the
//      next read in flight, handed on as client/hostEgress.ts hands them on) and the same with one
//      read in flight, each against the web view's direct fetch of the same URL;
//   3. start until the home screen is painted with its data (until the last of its pictures in
//      view arrived), against Chromium --app opening the same interface build on the same devapi;
//   4. memory (PSS of every process of each side) with the home screen shown, against that Chromium.
// Each figure is a median of at least five runs, after one warm-up run per side. The session's
// accessibility bus is running before anything is timed, as it is on a desktop.
// Run: bench/host/run.sh [ROW...]   (rows: bridge egress chunked start memory; all by default)
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { measured, median, percentile, record } from '../table.mjs';
import { hostReady, memoryOf, start, startHost, stopTree, tree, until } from './driver.mjs';

const root = process.env.CINAVO_ROOT ?? process.cwd();
const hostBinary = join(root, 'build/host/cinavo');
const devapiBinary = join(root, 'build/devapi/cinavo-devapi');
const dist = join(root, 'interface/dist');
const RUNS = Number(process.env.CINAVO_BENCH_RUNS ?? 5);
// Memory is read this long after the home screen is painted, once its work has settled.
const SETTLE_MS = 3000;

const cleanups = [];
const scratch = (name) => {
  const dir = mkdtempSync(join(tmpdir(), name));
  // Only called once every process that wrote there has ended; retries cover a slow file system.
  cleanups.push(() => rmSync(dir, { recursive: true, force: true, maxRetries: 5 }));
  return dir;
};

// A desktop session runs the accessibility bus and its registry from login on. The test session
// starts them only when a program first asks, which put their start-up (two more processes) into
// whichever side's start was being timed.
async function startAccessibilityBus() {
  const gdbus = (...args) => promisify(execFile)('gdbus', ['call', ...args]).then((out) => out.stdout);
  const answer = await gdbus(
    '--session',
    '--dest',
    'org.a11y.Bus',
    '--object-path',
    '/org/a11y/bus',
    '--method',
    'org.a11y.Bus.GetAddress',
  );
  const address = /^\('(.*)',\)$/.exec(answer.trim())?.[1];
  if (!address) throw new Error(`the accessibility bus gave no address: ${answer.trim()}`);
  await gdbus(
    '--address',
    address,
    '--dest',
    'org.a11y.atspi.Registry',
    '--object-path',
    '/org/a11y/atspi/registry',
    '--method',
    'org.freedesktop.DBus.Peer.Ping',
  );
}

// Run inside the page, on both sides alike: waits (up to `patience` ms, else null) until the home
// screen holds its data with its pictures decoded (the featured picture, both rails, every poster
// in view), then answers with the wall-clock time the last of those pictures arrived, from the
// page's own resource timing. That time holds however late the probe got to look (a WebDriver
// session starts only once the page has loaded), so both sides are timed alike.
const HOME_PAINTED = `(patience) => new Promise((resolve) => {
  const drawn = (img) => img.complete && img.naturalWidth > 0;
  const inView = (el) => {
    const r = el.getBoundingClientRect();
    return r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
  };
  const pictures = () => {
    const featured = document.querySelector('a[aria-label^="مشاهده "] img');
    const rails = document.querySelectorAll('section[aria-label]');
    if (!featured || !drawn(featured) || rails.length < 2) return null;
    const needed = [featured];
    for (const rail of rails) {
      const posters = [...rail.querySelectorAll('img')];
      if (posters.length === 0) return null;
      for (const poster of posters.filter(inView)) {
        if (!drawn(poster)) return null;
        needed.push(poster);
      }
    }
    return needed;
  };
  const arrived = (needed) => {
    let last = 0;
    for (const img of needed) {
      const entries = performance.getEntriesByName(img.currentSrc);
      if (entries.length === 0) return null;
      last = Math.max(last, entries[entries.length - 1].responseEnd);
    }
    return performance.timeOrigin + last;
  };
  const started = Date.now();
  const look = () => {
    const needed = pictures();
    if (needed) resolve({ at: arrived(needed), opened: performance.timeOrigin });
    else if (Date.now() - started > patience) resolve(null);
    else requestAnimationFrame(look);
  };
  look();
})`;

// Asks the page until it answers; a page still navigating throws, which counts as "not yet".
async function homePainted(ask) {
  const answer = await until('the home screen painted with its data', async () => ask(1000), 90);
  if (!answer.at) throw new Error('the page has no resource timing for the pictures of its home screen');
  return answer;
}

// --- the host through WebKitWebDriver ---------------------------------------------------------
async function openHostWindow() {
  const host = await startHost(hostBinary);
  host.homePainted = () =>
    homePainted((patience) =>
      host.run(`const [patience, done] = arguments; (${HOME_PAINTED})(patience).then(done);`, [patience]),
    );
  return host;
}

// --- Chromium --app on the same interface build -----------------------------------------------
const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ttf': 'font/ttf',
  '.ico': 'image/x-icon',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};
async function serveDist() {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let file = join(dist, path);
    if (!file.startsWith(dist) || !existsSync(file) || statSync(file).isDirectory()) file = join(dist, 'index.html');
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  cleanups.push(() => server.close());
  return `http://127.0.0.1:${server.address().port}/`;
}

// One profile for all runs, as the host keeps its one data folder: both sides start warm after
// their first run.
let chromiumProfile;
async function startChromium(url) {
  const { chromium } = createRequire(join(root, 'interface/package.json'))('playwright-core');
  chromiumProfile ??= scratch('cinavo-bench-chromium-');
  rmSync(join(chromiumProfile, 'DevToolsActivePort'), { force: true });
  const launched = Date.now();
  const child = start('/usr/bin/chromium', [
    `--user-data-dir=${chromiumProfile}`,
    '--remote-debugging-port=0',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--window-size=1280,800',
    `--app=${url}`,
  ]);
  const port = await until(
    'Chromium',
    async () => readFileSync(join(chromiumProfile, 'DevToolsActivePort'), 'utf8').split('\n')[0],
  );
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  const page = await until('the page', async () =>
    browser
      .contexts()[0]
      ?.pages()
      .find((p) => p.url().startsWith(url)),
  );
  return {
    launched,
    pid: child.pid,
    homePainted: () => homePainted((patience) => page.evaluate(`(${HOME_PAINTED})(${patience})`)),
    close: async () => {
      await browser.close().catch(() => undefined);
      await stopTree(child.pid);
    },
  };
}

// --- figures ----------------------------------------------------------------------------------
const fixed = (value, digits = 2) => value.toFixed(digits);
const runsOf = (values, digits = 0) => values.map((v) => fixed(v, digits)).join(', ');
const breakdown = (byName) =>
  Object.entries(byName)
    .sort((a, b) => b[1] - a[1])
    .map(([name, mib]) => `${name} ${Math.round(mib)}`)
    .join(', ');

async function benchBridge(host) {
  // performance.now() ticks in whole milliseconds here, so calls are timed in batches of 20.
  const [bridge, scheme] = await host.run(`
    const done = arguments[0];
    const host = window.__CINAVO_HOST__;
    const batches = async (call) => {
      for (let i = 0; i < 200; i++) await call();
      const out = [];
      for (let b = 0; b < 150; b++) {
        const t = performance.now();
        for (let i = 0; i < 20; i++) await call();
        out.push((performance.now() - t) / 20);
      }
      return out;
    };
    (async () => done([
      await batches(() => host.invoke('app.version')),
      await batches(() => fetch('/favicon.ico').then((r) => r.arrayBuffer())),
    ]))();`);
  return {
    value: Number(fixed(median(bridge), 3)),
    unit: 'ms',
    reference: `scheme fetch ${fixed(median(scheme), 3)} ms`,
    ratio: median(bridge) / median(scheme),
    note: `p99 ${fixed(percentile(bridge, 0.99), 3)} ms against ${fixed(percentile(scheme, 0.99), 3)} ms`,
  };
}

async function benchEgress(host, origin) {
  const size = 50 * 1024 * 1024;
  const url = `${origin}/__dev/bytes?size=${size}`;
  // The interface's read is client/hostEgress.ts: base64 chunks through the bridge, two reads in
  // flight, each chunk decoded with the engine's Uint8Array.fromBase64 and handed on through a stream
  // inside a Response of its own; the last byte of a chunk says whether more follow. The same read
  // with one read in flight is measured beside it.
  await host.run(
    `
    const [url, size, done] = arguments;
    const host = window.__CINAVO_HOST__;
    const open = async () => {
      const rid = await host.invoke('http.fetch', { method: 'GET', url, headers: [] });
      return (await host.invoke('http.fetch_send', { rid })).rid;
    };
    const read = (body) => host.invoke('http.fetch_read_body', { rid: body });
    const chunks = async (inFlight) => {
      const body = await open();
      const reads = [];
      const askAhead = () => {
        while (reads.length < inFlight) {
          const next = read(body);
          next.catch(() => undefined);
          reads.push(next);
        }
      };
      const stream = new ReadableStream({
        async pull(controller) {
          askAhead();
          const bytes = Uint8Array.fromBase64(await reads.shift());
          if (bytes[bytes.length - 1] === 1) return controller.close();
          if (inFlight > 1) askAhead();
          controller.enqueue(bytes.subarray(0, bytes.length - 1));
        },
      }, { highWaterMark: 0 });
      return (await new Response(stream, { status: 200, headers: [] }).arrayBuffer()).byteLength;
    };
    const direct = async () => (await (await fetch(url)).arrayBuffer()).byteLength;
    const rate = async (read) => {
      const t = performance.now();
      const total = await read();
      if (total !== size) throw new Error('short body: ' + total);
      return size / 1e6 / ((performance.now() - t) / 1000);
    };
    window.__egressBench = {
      interface: () => rate(() => chunks(2)),
      chunked: () => rate(() => chunks(1)),
      direct: () => rate(direct),
    };
    done(true);`,
    [url, size],
  );
  // Each read runs on its own so that the CPU time every process of the host spent on it can be
  // read in between: on a busy machine that, not the rate, says where a read's time goes.
  const once = async (read) => {
    const pids = tree(host.pid);
    const before = cpuByName(pids);
    const rate = await host.run(
      'const [read, done] = arguments; window.__egressBench[read]().then(done, (e) => done({ failed: String(e) }));',
      [read],
    );
    if (rate.failed) throw new Error(rate.failed);
    const after = cpuByName(pids);
    const cpu = {};
    for (const [name, seconds] of Object.entries(after)) cpu[name] = seconds - (before[name] ?? 0);
    return { rate, cpu };
  };
  const reads = ['interface', 'chunked', 'direct'];
  const runs = Object.fromEntries(reads.map((read) => [read, []]));
  await once('direct');
  for (let i = 0; i < RUNS; i++) for (const read of reads) runs[read].push(await once(read));
  const rates = Object.fromEntries(reads.map((read) => [read, runs[read].map((run) => run.rate)]));
  const cpuNote = (read) => {
    const names = Object.keys(runs[read][0].cpu).sort();
    const spent = names.map((name) => `${name} ${fixed(median(runs[read].map((run) => run.cpu[name] ?? 0)), 2)} s`);
    return `CPU per body: ${spent.join(', ')}`;
  };
  const direct = median(rates.direct);
  const reference = `direct fetch ${fixed(direct, 1)} MB/s`;
  const row = (read, note) => ({
    value: Number(fixed(median(rates[read]), 1)),
    unit: 'MB/s',
    reference,
    ratio: median(rates[read]) / direct,
    note: `${note}runs ${runsOf(rates[read], 1)} MB/s; ${cpuNote(read)}`,
  });
  return {
    egress: row(
      'interface',
      `50 MB body; direct fetch runs ${runsOf(rates.direct, 1)} MB/s, ${cpuNote('direct')}; this read's `,
    ),
    chunked: row('chunked', 'as the interface reads it, but the next read asked for only once the last chunk is in; '),
  };
}

// CPU seconds each process has used so far, summed by process name.
function cpuByName(pids) {
  const seconds = {};
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const fields = stat.slice(close + 2).split(' ');
      // utime and stime, in clock ticks of 1/100 s.
      seconds[name] = (seconds[name] ?? 0) + (Number(fields[11]) + Number(fields[12])) / 100;
    } catch {
      // The process ended while we looked.
    }
  }
  return seconds;
}

// One run of a side: start, wait for the home screen with its data, let it settle, read memory.
async function homeRun(open) {
  const app = await open();
  try {
    const painted = await app.homePainted();
    await sleep(SETTLE_MS);
    return {
      start: painted.at - app.launched,
      opened: painted.opened - app.launched,
      memory: memoryOf(tree(app.pid)),
    };
  } finally {
    await app.close();
  }
}

async function benchHome(distUrl) {
  const sides = { host: [], chromium: [] };
  const open = { host: openHostWindow, chromium: () => startChromium(distUrl) };
  // A warm-up run per side, then the two sides alternate so that drift hits both alike.
  for (let i = 0; i <= RUNS; i++) {
    for (const side of ['host', 'chromium']) {
      const run = await homeRun(open[side]);
      if (i > 0) sides[side].push(run);
    }
  }
  const pick = (side, read) => sides[side].map(read);
  const startOf = (side) => median(pick(side, (run) => run.start));
  const pssOf = (side) => median(pick(side, (run) => run.memory.pss));
  const rssOf = (side) => median(pick(side, (run) => run.memory.rss));
  const anonymousOf = (side) => median(pick(side, (run) => run.memory.anonymous));
  return {
    start: {
      value: Math.round(startOf('host')),
      unit: 'ms',
      reference: `Chromium --app ${Math.round(startOf('chromium'))} ms`,
      ratio: startOf('host') / startOf('chromium'),
      note:
        `runs: host ${runsOf(pick('host', (r) => r.start))} ms; Chromium ${runsOf(pick('chromium', (r) => r.start))} ms; ` +
        `of which until the page's navigation started: host ${Math.round(median(pick('host', (r) => r.opened)))} ms, ` +
        `Chromium ${Math.round(median(pick('chromium', (r) => r.opened)))} ms; ` +
        `the session's accessibility bus was running before either side started, as on a desktop`,
    },
    memory: {
      value: Math.round(pssOf('host')),
      unit: 'MiB PSS',
      reference: `Chromium --app ${Math.round(pssOf('chromium'))} MiB`,
      ratio: pssOf('host') / pssOf('chromium'),
      note:
        `PSS MiB by process, host: ${breakdown(sides.host[0].memory.byName)}; ` +
        `Chromium: ${breakdown(sides.chromium[0].memory.byName)}; ` +
        `RSS (shared pages counted twice) host ${Math.round(rssOf('host'))} MiB, Chromium ${Math.round(rssOf('chromium'))} MiB; ` +
        `anonymous PSS host ${Math.round(anonymousOf('host'))} MiB, Chromium ${Math.round(anonymousOf('chromium'))} MiB`,
    },
  };
}

const ROWS = {
  bridge: 'bridge round trip (median)',
  egress: 'egress body as the interface reads it',
  chunked: 'egress body in base64 chunks, one read at a time',
  start: 'host start → home painted with its data',
  memory: 'memory with home shown (PSS, all processes)',
};
const GOALS = { egress: { least: 0.9 }, start: { most: 0.6 }, memory: { most: 0.6 } };
const only = process.argv.slice(2);
const wanted = (key) => only.length === 0 || only.includes(key);

async function main() {
  for (const needed of [hostBinary, devapiBinary, join(dist, 'index.html'), '/usr/bin/chromium'])
    if (!existsSync(needed)) throw new Error(`missing ${needed}; build first (make build)`);

  const data = scratch('cinavo-bench-devapi-');
  if (process.env.CINAVO_MEDIA_DIR) symlinkSync(process.env.CINAVO_MEDIA_DIR, join(data, 'media'));
  const devapi = start(devapiBinary, ['--port', '8080', '--data', data, '--reset']);
  cleanups.push(() => stopTree(devapi.pid));
  const line = await until(
    'the devapi (is port 8080 free?)',
    async () => /listening on (\S+)/.exec(devapi.output())?.[1],
    20,
  );
  const distUrl = await serveDist();
  await startAccessibilityBus();

  let host;
  const openHost = async () => {
    host ??= openHostWindow().then(async (started) => (await hostReady(started), started));
    return host;
  };
  let egress;
  const rows = {
    bridge: async () => benchBridge(await openHost()),
    egress: async () => (await (egress ??= benchEgress(await openHost(), line))).egress,
    chunked: async () => (await (egress ??= benchEgress(await openHost(), line))).chunked,
  };
  let home;
  rows.start = async () => (await (home ??= benchHome(distUrl))).start;
  rows.memory = async () => (await (home ??= benchHome(distUrl))).memory;
  for (const [key, measure] of Object.entries(rows)) {
    if (key === 'start') await (await host?.catch(() => undefined))?.close();
    if (wanted(key)) await measured(ROWS[key], GOALS[key], measure);
  }
}

try {
  await main();
} catch (error) {
  // Nothing could be measured: each row says why.
  for (const [key, name] of Object.entries(ROWS))
    if (wanted(key)) record({ name, goal: GOALS[key], missing: String(error.message) });
} finally {
  for (const cleanup of cleanups.reverse()) await cleanup();
}
