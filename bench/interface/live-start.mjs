// Opening a live channel until its first frame, against the same picture as one MP4 of the same
// bitrate played directly (the reference, measured in the same run). The live side is the interface
// itself, built against a private devapi: a click on a channel card of the television tab, the
// channel's record, the player's chunk, then the proxied playlist and segments, which Chromium plays
// with its own HLS (hls.js over MSE only where a view has none). The reference is a click that gives
// a <video> on the same page the MP4. The note splits the live side's time at its steps.
// Run: node bench/interface/live-start.mjs [runs]   (needs build/devapi/cinavo-devapi,
// interface/node_modules and /usr/bin/chromium; the live media are made by scripts/live-media.sh)
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, symlinkSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";

const repo = fileURLToPath(new URL("../../", import.meta.url));
const require = createRequire(join(repo, "interface/package.json"));
const { chromium } = require("playwright-core");
const runs = Number(process.argv[2] ?? process.env.CINAVO_BENCH_RUNS ?? 7);
const CHANNEL = "Cinavo News 1";

// The rows go to the shared table when this tree has one, else to the screen in its shape.
const table = await import("../table.mjs").catch(() => null);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function record(row) {
  if (table) return table.record(row);
  console.log(JSON.stringify(row));
}

const live =
  process.env.CINAVO_LIVE_MEDIA_DIR ||
  execFileSync(join(repo, "scripts/live-media.sh"), { encoding: "utf8" }).trim();
const data = mkdtempSync(join(tmpdir(), "cinavo-bench-live-"));
symlinkSync(live, join(data, "live"));

function startDevapi() {
  const child = spawn(join(repo, "build/devapi/cinavo-devapi"), ["--port", "0", "--data", data, "--reset"]);
  let output = "";
  return new Promise((resolve, reject) => {
    const read = (chunk) => {
      output += chunk;
      const found = /^listening on (\S+)/m.exec(output);
      if (found) resolve({ child, origin: found[1] });
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.once("exit", (code) => reject(new Error(`devapi exited with ${code}: ${output}`)));
  });
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".ttf": "font/ttf", ".png": "image/png" };
const reference = readFileSync(join(live, "a.mp4"));
const devapi = await startDevapi();
const site = mkdtempSync(join(tmpdir(), "cinavo-bench-live-site-"));
execFileSync("npx", ["vite", "build", "--logLevel", "warn", "--outDir", site, "--emptyOutDir"], {
  cwd: join(repo, "interface"),
  stdio: "inherit",
  env: { ...process.env, CINAVO_PROFILE: "local", CINAVO_DEVAPI_ORIGIN: devapi.origin },
});
// The build and the reference MP4 from one loopback server; unknown paths get the start page.
const server = createServer((request, response) => {
  const path = new URL(request.url, "http://x").pathname;
  if (path === "/reference.mp4") {
    response.writeHead(200, { "Content-Type": "video/mp4" });
    return response.end(reference);
  }
  let file = join(site, path);
  let body;
  try {
    body = readFileSync(file);
  } catch {
    file = join(site, "index.html");
    body = readFileSync(file);
  }
  response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
  response.end(body);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const siteOrigin = `http://127.0.0.1:${server.address().port}`;

// Milliseconds from the page's click on `target` to the first frame a <video> of the page presents,
// with the moment the element appeared, and the click's wall-clock time for placing the requests.
const clickToFirstFrame = async (page, target) => {
  await page.evaluate(() => {
    window.__firstFrame = new Promise((resolve) => {
      document.addEventListener(
        "click",
        () => {
          const started = performance.now();
          const clickedAt = Date.now();
          const watch = () => {
            const video = document.querySelector("video");
            if (!video) return requestAnimationFrame(watch);
            const element = performance.now() - started;
            video.requestVideoFrameCallback(() => resolve({ frame: performance.now() - started, element, clickedAt }));
          };
          watch();
        },
        { capture: true, once: true },
      );
    });
  });
  await target.click();
  return page.evaluate(() =>
    Promise.race([
      window.__firstFrame,
      new Promise((_, reject) => setTimeout(() => reject(new Error("no frame within 20 s")), 20_000)),
    ]),
  );
};

// The live side's requests by wall-clock time: where the playlist and the first segment fall
// between the click and the first frame.
function watchRequests(page) {
  const seen = [];
  page.on("request", (request) => seen.push({ request, path: new URL(request.url()).pathname, at: Date.now() }));
  page.on("requestfinished", (request) => {
    const entry = seen.find((candidate) => candidate.request === request);
    if (entry) entry.done = Date.now();
  });
  return (clickedAt) => {
    const after = seen.filter((entry) => entry.at >= clickedAt);
    const playlist = after.find((entry) => entry.path.endsWith("/proxy"));
    const segments = after.filter((entry) => entry.path.endsWith(".ts"));
    const arrived = segments.filter((entry) => entry.done !== undefined).map((entry) => entry.done);
    return {
      playlist: playlist ? playlist.at - clickedAt : NaN,
      segment: segments.length ? segments[0].at - clickedAt : NaN,
      segmentIn: arrived.length ? Math.min(...arrived) - clickedAt : NaN,
    };
  };
}

const REFERENCE_PAGE = `<button id="open">open</button>`;

const browser = await chromium.launch({
  executablePath: process.env.CINAVO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
try {
  const samples = { live: [], file: [] };
  const steps = { element: [], playlist: [], segment: [], segmentIn: [], fileElement: [] };
  let nativeHls = "";
  for (let run = 0; run < runs; run++) {
    // A fresh context each time, so neither side starts from a warm cache; the sides take turns.
    for (const side of run % 2 ? ["file", "live"] : ["live", "file"]) {
      const context = await browser.newContext();
      const page = await context.newPage();
      if (side === "live") {
        const requests = watchRequests(page);
        await page.goto(`${siteOrigin}/television`);
        const card = page.getByRole("link", { name: `پخش زنده ${CHANNEL}` });
        // The clock starts once the tab has settled, with the card in view.
        await card.waitFor();
        await page.waitForLoadState("networkidle");
        nativeHls = await page.evaluate(() =>
          document.createElement("video").canPlayType("application/vnd.apple.mpegurl"),
        );
        const { frame, element, clickedAt } = await clickToFirstFrame(page, card);
        samples.live.push(frame);
        steps.element.push(element);
        const { playlist, segment, segmentIn } = requests(clickedAt);
        steps.playlist.push(playlist);
        steps.segment.push(segment);
        steps.segmentIn.push(segmentIn);
      } else {
        await page.goto(`${siteOrigin}/no-such-route`);
        await page.setContent(REFERENCE_PAGE);
        await page.evaluate(() =>
          document.getElementById("open").addEventListener("click", () => {
            const video = document.createElement("video");
            video.src = "/reference.mp4";
            document.body.append(video);
            video.play();
          }),
        );
        const { frame, element } = await clickToFirstFrame(page, page.locator("#open"));
        samples.file.push(frame);
        steps.fileElement.push(element);
      }
      await context.close();
    }
  }
  const value = median(samples.live);
  const reference = median(samples.file);
  const at = (values) => `${Math.round(median(values))} ms`;
  record({
    name: "live channel open → first frame (Chromium)",
    goal: { most: 1.5 },
    value: Math.round(value),
    unit: "ms",
    reference: `${Math.round(reference)} ms, the same picture as one MP4 played directly`,
    ratio: value / reference,
    note:
      `median of ${runs} runs each, a fresh context per run; ` +
      `live, after the click: <video> ${at(steps.element)}, playlist asked ${at(steps.playlist)}, ` +
      `first segment asked ${at(steps.segment)} and in ${at(steps.segmentIn)}, first frame ${at(samples.live)}; ` +
      `MP4: <video> ${at(steps.fileElement)}, first frame ${at(samples.file)}; ` +
      `HLS played by ${nativeHls === "" ? "hls.js" : "Chromium itself"}`,
  });
} finally {
  await browser.close();
  devapi.child.kill("SIGTERM");
  server.close();
  rmSync(data, { recursive: true, force: true });
  rmSync(site, { recursive: true, force: true });
}
