// The remux adapter's conversion against ffmpeg's copy into fragmented MP4, and the bytes its
// reader fetches for a linear play-through, on ten minutes of 1080p Matroska. The adapter's
// piece maker runs in Node with the reader options of the host, over a loopback HTTP server in a
// process of its own. Each side runs twice, taking turns, and counts its best run.
import { execFileSync, spawnSync } from "node:child_process";
import { Session } from "node:inspector/promises";
import { mkdirSync, statSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { measured } from "../table.mjs";
import { serveMediaApart } from "./serve.mjs";

const repo = fileURLToPath(new URL("../../", import.meta.url));
const interfaceDir = join(repo, "interface");
const media = execFileSync(join(repo, "bench/remux/media.sh"), {
  encoding: "utf8",
}).trim();
const film = join(media, "film-1080p.mkv");
const size = statSync(film).size;

// The piece maker is TypeScript; bundle it next to the interface's packages so that it shares
// their copy of the media kit.
const bundleDir = join(interfaceDir, "node_modules/.cinavo-bench");
mkdirSync(bundleDir, { recursive: true });
execFileSync(
  "npx",
  [
    "rolldown",
    "src/playback/remux/pieceMaker.ts",
    "--format",
    "esm",
    "--platform",
    "node",
    "--external",
    "mediabunny",
    "--file",
    join(bundleDir, "pieceMaker.mjs"),
  ],
  { cwd: interfaceDir, stdio: "ignore" },
);
const { openTracks, PieceMaker } = await import(
  pathToFileURL(join(bundleDir, "pieceMaker.mjs")).href
);
const { ALL_FORMATS, Input, UrlSource } = await import(
  pathToFileURL(
    join(interfaceDir, "node_modules/mediabunny/dist/modules/src/index.js"),
  ).href
);

// Converts the whole file piece after piece, as a linear play-through does.
async function convertAll(url) {
  const input = new Input({
    source: new UrlSource(url, {
      maxCacheSize: 16 * 1024 * 1024,
      parallelism: 1,
      getRetryDelay: () => null,
    }),
    formats: ALL_FORMATS,
  });
  const duration = await input.getDurationFromMetadata();
  const maker = new PieceMaker(
    (await openTracks(input)).tracks,
    duration,
    () => false,
  );
  let outBytes = 0;
  const cpu = process.cpuUsage();
  const started = performance.now();
  for (let cursor = 0; cursor < duration;) {
    const piece = await maker.make(cursor);
    outBytes += piece.bytes.byteLength;
    cursor = piece.end;
  }
  const seconds = (performance.now() - started) / 1000;
  const { user, system } = process.cpuUsage(cpu);
  maker.dispose();
  input.dispose();
  return { seconds, cpuSeconds: (user + system) / 1e6, outBytes };
}

// The profiler's samples by the part of the work they fell in, as shares of the busy time; the
// time spent waiting for bytes is given apart.
const PARTS = [
  ["piece maker", (url) => url.includes(".cinavo-bench")],
  ["kit reader and its cache", (url) => /mediabunny\/.*\/(source|reader)\.js$/.test(url)],
  ["kit demuxing", (url) => /mediabunny\/.*\/(matroska\/|media-sink\.js|input)/.test(url)],
  ["kit muxing", (url) => url.includes("mediabunny/")],
  ["Node fetch and streams", (url) => /^node:internal\/(deps\/undici|webstreams|streams|stream_base)/.test(url)],
];
async function profileShares(url) {
  const session = new Session();
  session.connect();
  await session.post("Profiler.enable");
  await session.post("Profiler.start");
  let profile;
  try {
    await convertAll(url);
  } finally {
    ({ profile } = await session.post("Profiler.stop"));
    session.disconnect();
  }
  const nodes = new Map(profile.nodes.map((node) => [node.id, node.callFrame]));
  const spent = new Map();
  profile.samples.forEach((id, index) => {
    const { url: file, functionName } = nodes.get(id);
    const part =
      functionName === "(idle)"
        ? "waiting"
        : functionName === "(garbage collector)"
          ? "garbage collection"
          : (PARTS.find(([, test]) => test(file))?.[0] ?? "other");
    spent.set(part, (spent.get(part) ?? 0) + (profile.timeDeltas[index] ?? 0));
  });
  const waiting = spent.get("waiting") ?? 0;
  spent.delete("waiting");
  const busy = [...spent.values()].reduce((sum, value) => sum + value, 0);
  const shares = [...spent]
    .sort((a, b) => b[1] - a[1])
    .map(([part, time]) => `${part} ${Math.round((100 * time) / busy)} %`);
  return `profile of a third run: ${shares.join(", ")} of ${(busy / 1e6).toFixed(2)} s busy, ${(waiting / 1e6).toFixed(2)} s waiting`;
}

function ffmpegSeconds() {
  const started = performance.now();
  const run = spawnSync("ffmpeg", [
    "-hide_banner",
    "-loglevel",
    "error",
    "-nostdin",
    "-y",
    "-i",
    film,
    "-c",
    "copy",
    "-f",
    "mp4",
    "-movflags",
    "frag_keyframe+empty_moov+default_base_moof",
    "/dev/null",
  ]);
  if (run.status !== 0) throw new Error(`ffmpeg failed: ${run.stderr}`);
  return (performance.now() - started) / 1000;
}

const server = await serveMediaApart([film]);
const url = `${server.origin}/media/film-1080p.mkv`;
let fetched;
await measured(
  "remux: conversion throughput, 10 min 1080p Matroska",
  { least: 0.3 },
  async () => {
    const references = [];
    const conversions = [];
    for (let run = 0; run < 2; run++) {
      references.push(ffmpegSeconds());
      const before = await server.served();
      conversions.push(await convertAll(url));
      const after = await server.served();
      fetched ??= {
        bytes: after.bytes - before.bytes,
        requests: after.requests - before.requests,
      };
    }
    const reference = Math.min(...references);
    const best = conversions.reduce((a, b) => (b.seconds < a.seconds ? b : a));
    const mibPerSecond = size / 2 ** 20 / best.seconds;
    const shares = await profileShares(url);
    return {
      value: Number(mibPerSecond.toFixed(1)),
      unit: "MiB/s",
      reference: `ffmpeg copy to fragmented MP4 ${(size / 2 ** 20 / reference).toFixed(1)} MiB/s`,
      ratio: reference / best.seconds,
      note:
        `runs ${conversions.map((c) => c.seconds.toFixed(2)).join(", ")} s ` +
        `(${best.cpuSeconds.toFixed(2)} s of processor time in the best), ` +
        `ffmpeg ${references.map((r) => r.toFixed(2)).join(", ")} s; ` +
        `load average ${loadavg()[0].toFixed(1)}; ${shares}`,
    };
  },
);
await measured(
  "remux: bytes fetched for a linear play-through",
  { most: 1.2 },
  async () => {
    if (!fetched) throw new Error("the conversion did not finish");
    return {
      value: Number((fetched.bytes / 2 ** 20).toFixed(1)),
      unit: "MiB",
      reference: `file ${(size / 2 ** 20).toFixed(1)} MiB, ${fetched.requests} requests`,
      ratio: fetched.bytes / size,
    };
  },
);
server.close();
