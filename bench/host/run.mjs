// Desktop host benchmarks. Each figure is printed with a reference measured in the same run:
//   1. bridge round trip (median, p99) against the web view's own fetch of a tiny scheme file;
//   2. egress throughput of a 50 MB body against the web view's direct fetch of the same URL;
//   3. host start to first paint of the start page, against Chromium opening the same build;
//   4. resident memory of the host and its web processes with the home screen shown, against
//      Chromium showing the same interface build.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const root = process.env.CINAVO_ROOT ?? process.cwd();
const hostBinary = join(root, 'build/host/cinavo');
const devapiBinary = join(root, 'build/devapi/cinavo-devapi');
const dist = join(root, 'interface/dist');
const require = createRequire(join(root, 'interface/package.json'));
const { chromium } = require('playwright-core');

const cleanups = [];
const scratch = (name) => {
  const dir = mkdtempSync(join(tmpdir(), name));
  cleanups.push(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
};

function start(command, args, env = {}) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  child.output = () => output;
  return child;
}

async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  await Promise.race([new Promise((r) => child.once('exit', r)), sleep(5000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

async function until(what, check, seconds = 60) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

const freePort = () =>
  new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

// --- processes and memory -------------------------------------------------------------------
function processTable() {
  const table = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const fields = stat.slice(close + 2).split(' ');
      table.push({ pid: Number(name), comm: stat.slice(stat.indexOf('(') + 1, close), ppid: Number(fields[1]) });
    } catch {
      // The process ended while we looked.
    }
  }
  return table;
}

function tree(pid) {
  const table = processTable();
  const found = [pid];
  for (let i = 0; i < found.length; i++) for (const entry of table) if (entry.ppid === found[i]) found.push(entry.pid);
  return found;
}

function memoryOf(pids) {
  let rss = 0;
  let pss = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {
      // The process ended while we looked.
    }
  }
  return { rss: rss / 1024, pss: pss / 1024, processes: pids.length };
}

const firstPaintScript = `new Promise((resolve) => {
  const look = () => {
    const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint')
      ?? performance.getEntriesByType('paint')[0];
    if (paint) resolve(performance.timeOrigin + paint.startTime); else setTimeout(look, 20);
  };
  look();
})`;

// --- the host through WebKitWebDriver ---------------------------------------------------------
async function startHost() {
  const port = await freePort();
  const driver = start('WebKitWebDriver', [`--port=${port}`]);
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.value && answer.value.error) throw new Error(`${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  await until('WebKitWebDriver', () => fetch(base + '/status').then((r) => r.ok));
  const launched = Date.now();
  const session = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: hostBinary, args: ['--automation'] } } },
  });
  const id = session.sessionId;
  await call('POST', `/session/${id}/timeouts`, { script: 600000 });
  const host = {
    launched,
    pid: processTable().find((p) => p.ppid === driver.pid && p.comm === 'cinavo')?.pid,
    run: (script, args = []) => call('POST', `/session/${id}/execute/async`, { script, args }),
    firstPaint: () => host.run(`const done = arguments[0]; ${firstPaintScript}.then(done);`),
    close: async () => {
      await call('DELETE', `/session/${id}`).catch(() => undefined);
      await stop(driver);
    },
  };
  await until('the start page', () =>
    host.run('const done = arguments[0]; done(document.readyState === "complete" && !!window.__CINAVO_HOST__)'),
  );
  return host;
}

// --- Chromium on the same interface build -----------------------------------------------------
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

async function startChromium(url) {
  const profile = scratch('cinavo-bench-chromium-');
  const launched = Date.now();
  const child = start('/usr/bin/chromium', [
    `--user-data-dir=${profile}`,
    '--remote-debugging-port=0',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--window-size=1280,800',
    url,
  ]);
  const port = await until(
    'Chromium',
    async () => readFileSync(join(profile, 'DevToolsActivePort'), 'utf8').split('\n')[0],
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
    firstPaint: () => page.evaluate(firstPaintScript),
    close: async () => {
      await browser.close().catch(() => undefined);
      await stop(child);
    },
  };
}

// --- figures ----------------------------------------------------------------------------------
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const fixed = (value, digits = 2) => value.toFixed(digits);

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
  console.log(
    `bridge round trip: median ${fixed(median(bridge), 3)} ms, p99 ${fixed(percentile(bridge, 0.99), 3)} ms | ` +
      `scheme fetch of /favicon.ico: median ${fixed(median(scheme), 3)} ms, p99 ${fixed(percentile(scheme, 0.99), 3)} ms | ` +
      `ratio median ${fixed(median(bridge) / median(scheme))}, p99 ${fixed(percentile(bridge, 0.99) / percentile(scheme, 0.99))}`,
  );
}

async function benchEgress(host, origin) {
  const size = 50 * 1024 * 1024;
  const url = `${origin}/__dev/bytes?size=${size}`;
  // Three ways for the bytes to reach the page: the streamed response of the host's scheme, and
  // base64 chunks decoded by the engine's Uint8Array.fromBase64 or by the portable atob copy.
  const rates = await host.run(
    `
    const [url, size, done] = arguments;
    const host = window.__CINAVO_HOST__;
    const decoders = {
      fromBase64: (text) => Uint8Array.fromBase64(text),
      atob: (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0)),
    };
    const throughEgress = (decode) => async () => {
      const rid = await host.invoke('http.fetch', { method: 'GET', url, headers: [] });
      const head = await host.invoke('http.fetch_send', { rid });
      let total = 0;
      for (;;) {
        const bytes = decode(await host.invoke('http.fetch_read_body', { rid: head.rid }));
        if (bytes[bytes.length - 1] === 1) break;
        total += bytes.length - 1;
      }
      return total;
    };
    const streamed = async () => {
      const rid = await host.invoke('http.fetch', { method: 'GET', url, headers: [] });
      const head = await host.invoke('http.fetch_send', { rid });
      return (await (await fetch('/__egress/body/' + head.rid)).arrayBuffer()).byteLength;
    };
    const direct = async () => (await (await fetch(url)).arrayBuffer()).byteLength;
    const rate = async (read) => {
      const t = performance.now();
      const total = await read();
      if (total !== size) throw new Error('short body: ' + total);
      return size / 1e6 / ((performance.now() - t) / 1000);
    };
    (async () => {
      const rates = { streamed: [], fromBase64: [], atob: [], direct: [] };
      for (let i = 0; i < 3; i++) {
        rates.streamed.push(await rate(streamed));
        rates.fromBase64.push(await rate(throughEgress(decoders.fromBase64)));
        rates.atob.push(await rate(throughEgress(decoders.atob)));
        rates.direct.push(await rate(direct));
      }
      done(rates);
    })().catch((e) => done({ failed: String(e) }));`,
    [url, size],
  );
  if (rates.failed) throw new Error(rates.failed);
  const runs = (values) => values.map((v) => fixed(v, 1)).join(', ');
  const direct = median(rates.direct);
  console.log(
    `egress 50 MB, streamed response: ${fixed(median(rates.streamed), 1)} MB/s (runs ${runs(rates.streamed)}), ratio ${fixed(median(rates.streamed) / direct)} | ` +
      `base64 chunks decoded with Uint8Array.fromBase64: ${fixed(median(rates.fromBase64), 1)} MB/s (runs ${runs(rates.fromBase64)}), ratio ${fixed(median(rates.fromBase64) / direct)} | ` +
      `decoded with atob: ${fixed(median(rates.atob), 1)} MB/s (runs ${runs(rates.atob)}), ratio ${fixed(median(rates.atob) / direct)} | ` +
      `direct fetch: ${fixed(direct, 1)} MB/s (runs ${runs(rates.direct)})`,
  );
}

async function startToPaint(open, runs = 3) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const app = await open();
    times.push((await app.firstPaint()) - app.launched);
    await app.close();
  }
  return times;
}

async function main() {
  for (const needed of [hostBinary, devapiBinary, join(dist, 'index.html'), '/usr/bin/chromium'])
    if (!existsSync(needed)) throw new Error(`missing ${needed}; build first (make build)`);

  const data = scratch('cinavo-bench-devapi-');
  if (process.env.CINAVO_MEDIA_DIR) symlinkSync(process.env.CINAVO_MEDIA_DIR, join(data, 'media'));
  const devapi = start(devapiBinary, ['--port', '8080', '--data', data, '--reset']);
  cleanups.push(() => stop(devapi));
  const line = await until(
    'the devapi (is port 8080 free?)',
    async () => /listening on (\S+)/.exec(devapi.output())?.[1],
  );
  const distUrl = await serveDist();

  const host = await startHost();
  await benchBridge(host);
  await benchEgress(host, line);
  await host.close();

  const hostPaint = await startToPaint(startHost);
  const chromePaint = await startToPaint(() => startChromium(distUrl));
  console.log(
    `start to first paint: host ${fixed(median(hostPaint), 0)} ms (runs ${hostPaint.map((v) => fixed(v, 0)).join(', ')}) | ` +
      `Chromium ${fixed(median(chromePaint), 0)} ms (runs ${chromePaint.map((v) => fixed(v, 0)).join(', ')}) | ` +
      `ratio ${fixed(median(hostPaint) / median(chromePaint))}`,
  );

  // Memory once the home screen has loaded its data and images and settled.
  const settle = 8000;
  const shown = await startHost();
  await sleep(settle);
  const hostMemory = memoryOf(tree(shown.pid));
  await shown.close();
  const browser = await startChromium(distUrl);
  await sleep(settle);
  const chromeMemory = memoryOf(tree(browser.pid));
  await browser.close();
  console.log(
    `memory with the home screen shown: host RSS ${fixed(hostMemory.rss, 0)} MiB, PSS ${fixed(hostMemory.pss, 0)} MiB ` +
      `(${hostMemory.processes} processes) | Chromium RSS ${fixed(chromeMemory.rss, 0)} MiB, PSS ${fixed(chromeMemory.pss, 0)} MiB ` +
      `(${chromeMemory.processes} processes) | ratio RSS ${fixed(hostMemory.rss / chromeMemory.rss)}, PSS ${fixed(hostMemory.pss / chromeMemory.pss)}`,
  );
  console.log(`host executable: ${fixed(statSync(hostBinary).size / 1048576, 1)} MiB`);
}

try {
  await main();
} finally {
  for (const cleanup of cleanups.reverse()) await cleanup();
}
