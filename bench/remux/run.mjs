// The remux adapter's conversion against ffmpeg's copy into fragmented MP4, and the bytes its
// reader fetches for a linear play-through, on ten minutes of 1080p Matroska. The adapter's
// piece maker runs in Node over a loopback HTTP server with the reader options of the host.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, statSync, createReadStream } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { measured } from "../table.mjs";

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

// Serves the file with byte ranges and counts what actually leaves it.
function startServer() {
  const served = { bytes: 0, requests: 0 };
  const server = createServer((request, response) => {
    served.requests += 1;
    const from = Number(
      /bytes=(\d+)-/.exec(request.headers.range ?? "")?.[1] ?? 0,
    );
    response.writeHead(206, {
      "Content-Type": "video/x-matroska",
      "Content-Length": size - from,
      "Content-Range": `bytes ${from}-${size - 1}/${size}`,
    });
    const stream = createReadStream(film, { start: from });
    stream.on("data", (chunk) => {
      if (!response.write(chunk)) stream.pause();
    });
    response.on("drain", () => stream.resume());
    response.on("close", () => stream.destroy());
    stream.on("data", (chunk) => (served.bytes += chunk.length));
    stream.on("end", () => response.end());
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({
        server,
        served,
        url: `http://127.0.0.1:${server.address().port}/film.mkv`,
      }),
    ),
  );
}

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
  const started = performance.now();
  for (let cursor = 0; cursor < duration;) {
    const piece = await maker.make(cursor);
    outBytes += piece.bytes.byteLength;
    cursor = piece.end;
  }
  const seconds = (performance.now() - started) / 1000;
  maker.dispose();
  input.dispose();
  return { seconds, outBytes };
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

const { server, served, url } = await startServer();
let conversion;
await measured(
  "remux: conversion throughput, 10 min 1080p Matroska",
  { least: 0.3 },
  async () => {
    const reference = Math.min(ffmpegSeconds(), ffmpegSeconds());
    conversion = await convertAll(url);
    const mibPerSecond = size / 2 ** 20 / conversion.seconds;
    return {
      value: Number(mibPerSecond.toFixed(1)),
      unit: "MiB/s",
      reference: `ffmpeg copy to fragmented MP4 ${(size / 2 ** 20 / reference).toFixed(1)} MiB/s`,
      ratio: reference / conversion.seconds,
    };
  },
);
await measured(
  "remux: bytes fetched for a linear play-through",
  { most: 1.2 },
  async () => {
    if (!conversion) throw new Error("the conversion did not finish");
    return {
      value: Number((served.bytes / 2 ** 20).toFixed(1)),
      unit: "MiB",
      reference: `file ${(size / 2 ** 20).toFixed(1)} MiB, ${served.requests} requests`,
      ratio: served.bytes / size,
    };
  },
);
server.close();
server.closeAllConnections();
