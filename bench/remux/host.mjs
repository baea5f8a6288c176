// The remux adapter inside the desktop host, on the ten-minute 1080p film of bench/remux/media.sh:
//   1. from the start of playback to the first frame shown, the Matroska through the adapter
//      against the same streams as MP4 played directly by the web view;
//   2. the web process's memory during a play-through of the Matroska: the most after the first
//      minute of media against the figure at the first minute.
// Both files come from one loopback server on the service's origin (the only origin the adapter
// reads from), so the host's egress carries the Matroska as it carries the service's files.
// Run: bench/remux/host.sh [start|memory]   (all rows by default, the memory row only with
// CINAVO_BENCH_LONG=1; needs build/host/cinavo with interface/dist in it, and port 8080 free)
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import {
  hostReady,
  memoryOf,
  startHost,
  tree,
  processTable,
} from "../host/driver.mjs";
import { measured, median, record } from "../table.mjs";
import { serveMedia } from "./serve.mjs";

const root = process.env.CINAVO_ROOT ?? process.cwd();
const media = process.env.CINAVO_REMUX_MEDIA_DIR;
const RUNS = Number(process.env.CINAVO_BENCH_RUNS ?? 7);
// The local build's service origin.
const SERVICE_PORT = 8080;
const START_PAGE = "cinavo://localhost/";
// The play-through takes the film's ten minutes, so it runs only when asked for. It plays in real
// time unless CINAVO_BENCH_PLAY_RATE asks for a faster rate; its note says how fast it went.
const LONG = process.env.CINAVO_BENCH_LONG === "1";
const PLAY_RATE = Number(process.env.CINAVO_BENCH_PLAY_RATE ?? 1);
const SAMPLE_MS = 2000;
// Memory is compared from this media time on: by then the feed has filled its window ahead and
// begins to remove what lies a minute behind.
const FIRST_MINUTE = 60;

const ROWS = {
  start: "remux in the host: start → first frame",
  memory: "remux in the host: web process memory over a play-through",
};
const GOALS = { start: { most: 1.5 }, memory: { most: 1.1 } };

// Shared by both page scripts: a muted video over the page that steps over a gap before the
// buffered media, as the player does, and starts playing once it has an address.
const VIDEO = `
  const video = document.createElement("video");
  video.muted = true;
  // Over the whole window, as the player shows it.
  video.style.cssText = "position: fixed; inset: 0; width: 100%; height: 100%; z-index: 9999; background: #000";
  document.body.append(video);
  setInterval(() => {
    if (video.buffered.length && video.currentTime < video.buffered.start(0))
      video.currentTime = video.buffered.start(0);
  }, 250);
  const errors = [];
  video.addEventListener("error", () => errors.push("media error " + (video.error && video.error.code)));
  const marks = {};
  const play = (address) => {
    marks.source ??= performance.now();
    video.src = address;
    video.play().catch(() => undefined);
  };
  const adapt = async (url) => {
    const { createDesktopMedia } = await import(chunk);
    marks.chunk = performance.now();
    return createDesktopMedia(url, () => video.currentTime, play, (error) =>
      errors.push(String((error && error.message) || error)));
  };`;

// Milliseconds from the start of playback (the adapter's chunk loaded, or the address given to
// the video) until the video plays. WebKit here never calls requestVideoFrameCallback, so the
// video's playing event stands for its first frame on both sides. The video then lets go of its
// source, so that nothing of this run still loads during the next one.
const FIRST_FRAME = `
  const [side, chunk, url, done] = arguments;
  ${VIDEO}
  (async () => {
    const started = performance.now();
    // Where the time goes: the adapter's chunk in, the media source open, the first piece handed
    // to it and taken in.
    const addBuffer = MediaSource.prototype.addSourceBuffer;
    MediaSource.prototype.addSourceBuffer = function (type) {
      marks.open ??= performance.now();
      return addBuffer.call(this, type);
    };
    const append = SourceBuffer.prototype.appendBuffer;
    SourceBuffer.prototype.appendBuffer = function (data) {
      if (marks.append === undefined)
        this.addEventListener("updateend", () => (marks.updated ??= performance.now()), { once: true });
      marks.append ??= performance.now();
      return append.call(this, data);
    };
    video.addEventListener("loadeddata", () => (marks.data = performance.now()), { once: true });
    const playing = new Promise((resolve) => video.addEventListener("playing", resolve, { once: true }));
    const dispose = side === "remux" ? await adapt(url) : (play(url), () => undefined);
    const outcome = await Promise.race([
      playing.then(() => null),
      new Promise((resolve) => setTimeout(() => resolve("not playing within 60 s"), 60000)),
      new Promise((resolve) => {
        const look = setInterval(() => errors.length && (clearInterval(look), resolve(errors[0])), 50);
      }),
    ]);
    const ms = performance.now() - started;
    dispose();
    video.removeAttribute("src");
    video.load();
    const state = \`readyState \${video.readyState}, time \${video.currentTime}, paused \${video.paused}, buffered \${video.buffered.length ? video.buffered.start(0) + "-" + video.buffered.end(0) : "none"}\`;
    const steps = Object.fromEntries(Object.entries(marks).map(([name, at]) => [name, at - started]));
    done(outcome ? { failed: outcome + " (" + state + ")" } : { ms, steps });
  })().catch((error) => done({ failed: String(error) }));`;

const PLAY = `
  const [chunk, url, rate, done] = arguments;
  ${VIDEO}
  video.defaultPlaybackRate = rate;
  window.__play = { video, errors };
  adapt(url).then(() => done(true), (error) => done({ failed: String(error) }));`;

const PLAY_STATE = `
  const done = arguments[0];
  const { video, errors } = window.__play;
  done({ time: video.currentTime, rate: video.playbackRate, errors });`;

function adapterChunk() {
  const name = readdirSync(join(root, "interface/dist/assets")).find(
    (file) => file.startsWith("desktop-media-") && file.endsWith(".js"),
  );
  if (!name) throw new Error("interface/dist has no desktop-media chunk");
  return `/assets/${name}`;
}

async function freshPage(host) {
  await host.navigate(START_PAGE);
  await hostReady(host);
}

async function benchStart(host, chunk, server) {
  const { origin } = server;
  const urls = {
    remux: `${origin}/media/film-1080p.mkv`,
    direct: `${origin}/media/film-1080p.mp4`,
  };
  const samples = { remux: [], direct: [] };
  const steps = { remux: [], direct: [] };
  const failures = [];
  // A warm-up run per side, then the sides take turns, each on a freshly loaded page.
  for (let run = 0; run <= RUNS; run++) {
    for (const side of run % 2 ? ["direct", "remux"] : ["remux", "direct"]) {
      await freshPage(host);
      const answer = await host.run(FIRST_FRAME, [side, chunk, urls[side]]);
      if (answer.failed) failures.push(`${side}: ${answer.failed}`);
      else if (run > 0) {
        samples[side].push(answer.ms);
        steps[side].push(answer.steps);
      }
    }
  }
  for (const side of ["remux", "direct"])
    if (samples[side].length < 3)
      throw new Error(failures.slice(0, 2).join("; "));
  const fetched = (name) => server.served.byFile[name]?.bytes ?? 0;
  const mib = (bytes) => Math.round(bytes / 2 ** 20);
  const value = median(samples.remux);
  const reference = median(samples.direct);
  const runs = (side) => samples[side].map(Math.round).join(", ");
  const step = (side, name) =>
    Math.round(median(steps[side].map((marks) => marks[name] ?? NaN)));
  return {
    value: Math.round(value),
    unit: "ms",
    reference: `the same streams as MP4 played directly ${Math.round(reference)} ms`,
    ratio: value / reference,
    note:
      `median of the runs that played; adapter runs ${runs("remux")} ms; direct runs ${runs("direct")} ms` +
      `; the Matroska's reader fetched ${mib(fetched("film-1080p.mkv") / (RUNS + 1))} MiB a run, ` +
      `the direct MP4 ${mib(fetched("film-1080p.mp4") / (RUNS + 1))} MiB` +
      `; adapter steps (medians): chunk in ${step("remux", "chunk")} ms, media source address ` +
      `${step("remux", "source")} ms, media source open ${step("remux", "open")} ms, first piece appended ` +
      `${step("remux", "append")} ms and taken in ${step("remux", "updated")} ms, first frame's data ` +
      `${step("remux", "data")} ms; ` +
      `direct: first frame's data ${step("direct", "data")} ms` +
      (failures.length
        ? `; ${failures.length} runs failed, the first: ${failures[0]}`
        : ""),
  };
}

const webProcesses = (host) => {
  const names = new Map(processTable().map((p) => [p.pid, p.comm]));
  return tree(host.pid).filter((pid) =>
    names.get(pid)?.startsWith("WebKitWebProces"),
  );
};

async function benchMemory(host, chunk, origin) {
  await freshPage(host);
  const started = await host.run(PLAY, [
    chunk,
    `${origin}/media/film-1080p.mkv`,
    PLAY_RATE,
  ]);
  if (started.failed) throw new Error(started.failed);
  const duration = 600;
  const begun = Date.now();
  const samples = [];
  let last = { time: -1, at: Date.now() };
  for (;;) {
    await sleep(SAMPLE_MS);
    const state = await host.run(PLAY_STATE);
    if (state.errors.length) throw new Error(state.errors[0]);
    const web = memoryOf(webProcesses(host));
    const all = memoryOf(tree(host.pid));
    samples.push({
      time: state.time,
      web: web.pss,
      own: web.anonymous,
      all: all.pss,
    });
    if (state.time > last.time) last = { time: state.time, at: Date.now() };
    if (state.time >= duration - 1) break;
    // Opening may take long while the host fetches ahead; once playing, it must keep moving.
    if (Date.now() - last.at > (last.time > 0 ? 30000 : 120000))
      throw new Error(`playback stopped at ${state.time.toFixed(1)} s`);
  }
  const wall = (Date.now() - begun) / 1000;
  const atMinute = samples.find((s) => s.time >= FIRST_MINUTE);
  const after = samples.filter((s) => s.time > atMinute.time);
  const most = Math.max(...after.map((s) => s.web));
  const mostAll = Math.max(...after.map((s) => s.all));
  // The shape tells a climb from a plateau; anonymous memory is the process's own, which other
  // programs' shared libraries coming and going do not move.
  const byMinute = [];
  for (let minute = 1; minute <= duration / 60; minute++) {
    const at = samples.find((s) => s.time >= minute * 60 - 1);
    if (at) byMinute.push(`${Math.round(at.web)}/${Math.round(at.own)}`);
  }
  return {
    value: Math.round(most),
    unit: "MiB PSS",
    reference: `${Math.round(atMinute.web)} MiB at the first minute`,
    ratio: most / atMinute.web,
    note:
      `${duration} s of media played in ${Math.round(wall)} s at playback rate ${PLAY_RATE} ` +
      `(${(duration / wall).toFixed(2)}× real time, sampled every ${SAMPLE_MS / 1000} s); ` +
      `all host processes ${Math.round(atMinute.all)} MiB at the first minute, at most ${Math.round(mostAll)} MiB after; ` +
      `web process PSS/anonymous MiB at each minute: ${byMinute.join(", ")}`,
  };
}

// Other suites of this machine take turns on the service's port; a short wait lets one finish.
async function servicePort(files) {
  for (let attempt = 0; ; attempt++) {
    try {
      return await serveMedia(files, SERVICE_PORT);
    } catch (error) {
      if (error.code !== "EADDRINUSE" || attempt === 60)
        throw new Error(
          `cannot serve on port ${SERVICE_PORT} (${error.code ?? error.message})`,
        );
      await sleep(2000);
    }
  }
}

const recorded = new Set();
const only = process.argv.slice(2);
async function row(key, measure) {
  if (only.length && !only.includes(key)) return;
  recorded.add(key);
  await measured(ROWS[key], GOALS[key], measure);
}

async function main() {
  if (!LONG && (!only.length || only.includes("memory"))) {
    recorded.add("memory");
    record({
      name: ROWS.memory,
      goal: GOALS.memory,
      missing: "skipped: set CINAVO_BENCH_LONG=1",
    });
  }
  if (!media)
    throw new Error(
      "CINAVO_REMUX_MEDIA_DIR is not set; run bench/remux/host.sh",
    );
  const chunk = adapterChunk();
  const server = await servicePort([
    join(media, "film-1080p.mkv"),
    join(media, "film-1080p.mp4"),
  ]);
  try {
    const host = await startHost(join(root, "build/host/cinavo"));
    try {
      await hostReady(host);
      await row("start", () => benchStart(host, chunk, server));
      if (LONG)
        await row("memory", () => benchMemory(host, chunk, server.origin));
    } finally {
      await host.close();
    }
  } finally {
    server.close();
  }
}

try {
  await main();
} catch (error) {
  // What could not be measured says why.
  for (const key of Object.keys(ROWS))
    if (!recorded.has(key) && (!only.length || only.includes(key)))
      record({
        name: ROWS[key],
        goal: GOALS[key],
        missing: String(error.message),
      });
}
