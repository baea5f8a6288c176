// What the benchmarks of the desktop host share: child processes and their trees, their memory,
// and the host window driven through WebKitWebDriver.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { setTimeout as sleep } from 'node:timers/promises';

export function start(command, args, env = {}) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  child.output = () => output;
  return child;
}

export async function until(what, check, seconds = 60) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

export const freePort = () =>
  new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

// --- processes and memory -------------------------------------------------------------------
export function processTable() {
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

export function tree(pid) {
  const table = processTable();
  const found = [pid];
  for (let i = 0; i < found.length; i++) for (const entry of table) if (entry.ppid === found[i]) found.push(entry.pid);
  return found;
}

const alive = (pid) => existsSync(`/proc/${pid}`);

// Ends a process and everything it started, and returns once all of them are gone, so nothing
// still writes into a folder that is removed next.
export async function stopTree(pid) {
  const pids = tree(pid);
  for (const each of pids) {
    try {
      process.kill(each, 'SIGTERM');
    } catch {
      // Already gone.
    }
  }
  const deadline = Date.now() + 5000;
  while (pids.some(alive) && Date.now() < deadline) await sleep(50);
  for (const each of pids.filter(alive)) {
    try {
      process.kill(each, 'SIGKILL');
    } catch {
      // Gone meanwhile.
    }
  }
  while (pids.some(alive)) await sleep(50);
}

// Proportional set size counts each shared page once across the processes that share it, so the
// sum over a process tree is what that side costs; resident size would count shared pages twice.
// Library pages are shared with every other process on the machine that maps them too (another
// program's web engine), which lowers a side's PSS while such programs run; the anonymous part
// (heaps, written pages) is the side's alone whatever else runs.
export function memoryOf(pids) {
  let rss = 0;
  let pss = 0;
  let anonymous = 0;
  const byName = {};
  const names = new Map(processTable().map((entry) => [entry.pid, entry.comm]));
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const own = Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      anonymous += Number(/^Pss_Anon:\s+(\d+)/m.exec(rollup)[1]);
      pss += own;
      const name = names.get(pid) ?? String(pid);
      byName[name] = (byName[name] ?? 0) + own / 1024;
    } catch {
      // The process ended while we looked.
    }
  }
  return { rss: rss / 1024, pss: pss / 1024, anonymous: anonymous / 1024, processes: pids.length, byName };
}

// --- the host through WebKitWebDriver ---------------------------------------------------------
// Both sides draw without a GPU: Chromium gets --disable-gpu, the host its counterpart. Left on,
// WebKit composites through GL, which on this machine is Mesa's software renderer: LLVM in two
// processes and about 90 MiB of buffers in the web process that no desktop with a GPU pays.
// Mesa and its LLVM still load in both processes with compositing off (GTK probes GLX visuals
// when it opens the display, the web process sets up its GL display): about 11 MiB PSS of LLVM
// in each, which Chromium with --disable-gpu does not load.
const UNCOMPOSITED = { WEBKIT_DISABLE_COMPOSITING_MODE: '1' };
const SESSION_START_MS = 120000;

// `timeoutMs` bounds every call to the driver (a call past it rejects with a TimeoutError), so
// that a web process that stops answering shows as such instead of holding the caller for ever.
// `composited` keeps the host's own rendering, as on a desktop: without compositing every video
// frame waits for the page's main thread to paint it, which no user's player does.
export async function startHost(binary, { timeoutMs, composited = false } = {}) {
  const port = await freePort();
  const driver = start('WebKitWebDriver', [`--port=${port}`], composited ? {} : UNCOMPOSITED);
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body, limit = timeoutMs) => {
    const response = await fetch(base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: limit ? AbortSignal.timeout(limit) : undefined,
    });
    const answer = await response.json();
    if (answer.value && answer.value.error) throw new Error(`${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  await until('WebKitWebDriver', () => fetch(base + '/status').then((r) => r.ok));
  const launched = Date.now();
  // A host that does not allow automation leaves the session's start unanswered for ever.
  const session = await call(
    'POST',
    '/session',
    { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } } },
    SESSION_START_MS,
  );
  const id = session.sessionId;
  await call('POST', `/session/${id}/timeouts`, { script: 600000 });
  const host = {
    launched,
    pid: processTable().find((p) => p.ppid === driver.pid && p.comm === 'cinavo')?.pid,
    // What the driver and the host it started wrote to their outputs.
    output: () => driver.output(),
    run: (script, args = []) => call('POST', `/session/${id}/execute/async`, { script, args }),
    navigate: (url, limit) => call('POST', `/session/${id}/url`, { url }, limit),
    // Input as the window gets it from the system (key presses, pointer moves).
    perform: (actions) => call('POST', `/session/${id}/actions`, { actions }),
    close: async () => {
      await call('DELETE', `/session/${id}`).catch(() => undefined);
      if (host.pid) await stopTree(host.pid);
      await stopTree(driver.pid);
    },
  };
  return host;
}

export async function hostReady(host) {
  await until('the start page', () =>
    host.run('const done = arguments[0]; done(document.readyState === "complete" && !!window.__CINAVO_HOST__)'),
  );
}
