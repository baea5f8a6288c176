// The real host under the soak: started through WebKitWebDriver, every call to it bounded by
// 10 s. A call left unanswered that long is a hang of the web process: its threads' backtraces go
// into the run's folder, the host is ended and started again, and the soak goes on.
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { processTable, startHost, tree } from '../host/driver.mjs';
import { DOCUMENT_READY, HAS_TOKEN, PROBE, SIGN_IN } from './page.mjs';

export const HANG_MS = 10_000;
// A navigation loads the whole interface, which takes longer than a script on a loaded machine.
const NAVIGATION_MS = 30_000;

export class Hang extends Error {
  constructor(what, backtraces) {
    super(`the web process left ${what} unanswered for ${HANG_MS / 1000} s`);
    this.backtraces = backtraces;
  }
}

const isTimeout = (error) => error?.name === 'TimeoutError' || error?.cause?.name === 'TimeoutError';

function gdb(pid) {
  return new Promise((resolve) => {
    execFile(
      'timeout',
      ['120', 'gdb', '-p', String(pid), '-batch', '-ex', 'thread apply all bt'],
      { maxBuffer: 64 * 1024 * 1024 },
      (error, stdout, stderr) => resolve(`${stdout}${stderr}${error ? `\n(gdb: ${error.message})` : ''}`),
    );
  });
}

// The main thread's first frames past the C library's own (the lock it waits on), for the
// report; the whole backtrace is in the file. Frames without a name are JavaScript compiled at run
// time, which has no symbols.
function mainThreadTop(backtrace) {
  const start = backtrace.search(/^Thread 1 /m);
  if (start < 0) return 'no main thread in the backtrace';
  const frames = backtrace
    .slice(start)
    .split('\n')
    .filter((line) => /^#\d+/.test(line) && !/ at \.\.?\/(sysdeps|nptl)\//.test(line))
    .slice(0, 8)
    .map((line) => line.replace(/^#(\d+)\s+(0x[0-9a-f]+ in )?/, '#$1 ').replace(/\s+\(.*?\)\s+(from|at)\s+/, ' $1 '));
  if (frames.every((frame) => /^#\d+\s+\(\)$/.test(frame))) return 'running JavaScript (frames without symbols)';
  return frames.join(' ← ');
}

export class HostSession {
  constructor({ binary, folder, account }) {
    this.binary = binary;
    this.folder = folder;
    this.account = account;
    this.host = null;
    this.hangs = [];
    this.starts = 0;
  }

  async start() {
    this.starts += 1;
    this.host = await startHost(this.binary, { timeoutMs: HANG_MS, composited: true });
    await this.open('cinavo://localhost/');
    if (!(await this.run(HAS_TOKEN))) await this.signIn();
  }

  // After a failure that may have left the host down: started again if it does not answer.
  async recover() {
    try {
      if (this.host && (await this.host.run('arguments[0](true)'))) return;
    } catch {
      // Not answering: started again below.
    }
    await this.stop().catch(() => undefined);
    await this.start();
  }

  // The driver's and the host's output (GStreamer's warnings among it) is kept per host start.
  async stop() {
    if (!this.host) return;
    const { host } = this;
    this.host = null;
    await host.close();
    writeFileSync(join(this.folder, `host-output-${this.starts}.txt`), host.output());
  }

  // Wraps a call to the host: a timeout becomes a Hang, with the backtraces taken and the host
  // started again before it is thrown.
  async guarded(what, call) {
    try {
      return await call();
    } catch (error) {
      if (!isTimeout(error)) throw error;
      const backtraces = await this.backtraces(what);
      this.hangs.push({ what, backtraces });
      await this.stop().catch(() => undefined);
      await this.start();
      throw new Hang(what, backtraces);
    }
  }

  run(script, args = []) {
    return this.guarded(`the script "${script.name}"`, () => this.host.run(script.code, args));
  }

  perform(actions) {
    return this.guarded('a key press', () => this.host.perform(actions));
  }

  // Loads a route afresh and puts the soak's watch over the new document.
  async open(url) {
    await this.guarded(`the navigation to ${url}`, () => this.host.navigate(url, NAVIGATION_MS));
    const deadline = Date.now() + NAVIGATION_MS;
    while (!(await this.run(DOCUMENT_READY))) {
      if (Date.now() > deadline) throw new Error(`${url} did not finish loading`);
      await sleep(100);
    }
    await this.run(PROBE);
  }

  async signIn() {
    await this.open('cinavo://localhost/login');
    if (!(await this.run(SIGN_IN, [this.account.email, this.account.password]))) throw new Error('no sign-in form');
    const deadline = Date.now() + 20_000;
    while (!(await this.run(HAS_TOKEN))) {
      if (Date.now() > deadline) throw new Error('the sign-in stored no token');
      await sleep(200);
    }
  }

  async backtraces(what) {
    const names = new Map(processTable().map((p) => [p.pid, p.comm]));
    const web = this.host?.pid
      ? tree(this.host.pid).filter((pid) => names.get(pid)?.startsWith('WebKitWebProces'))
      : [];
    const folder = join(this.folder, 'hangs');
    mkdirSync(folder, { recursive: true });
    const found = [];
    // The host ends a web process silent for as long as this call waited, so it is held still
    // meanwhile: otherwise the process can be gone before gdb has read its threads.
    const host = this.host?.pid;
    if (host) process.kill(host, 'SIGSTOP');
    try {
      for (const pid of web) {
        const text = await gdb(pid);
        const file = join(folder, `hang-${this.hangs.length + 1}-web-process-${pid}.txt`);
        writeFileSync(file, `${what}\n\n${text}`);
        found.push({ pid, file, top: mainThreadTop(text) });
      }
    } finally {
      if (host) process.kill(host, 'SIGCONT');
    }
    return found;
  }
}
