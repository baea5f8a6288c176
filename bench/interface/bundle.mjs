// Entry bundle of the interface against an empty React page built with the same Vite settings:
// Brotli size of what the start page loads before drawing, and time to first render in Chromium.
// Run: node bench/interface/bundle.mjs [runs]   (needs interface/node_modules and /usr/bin/chromium)
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const interfaceDir = fileURLToPath(
  new URL("../../interface/", import.meta.url),
);
const require = createRequire(join(interfaceDir, "package.json"));
const { build } = await import(pathToFileURL(require.resolve("vite")).href);
const { chromium } = require("playwright-core");

const runs = Number(process.argv[2] ?? 15);
const work = mkdtempSync(join(tmpdir(), "cinavo-bench-"));
const configFile = join(interfaceDir, "vite.config.ts");

async function buildApp(outDir) {
  await build({
    configFile,
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
  });
}

// The reference lives under node_modules so that it resolves React from the same install.
async function buildReference(outDir) {
  const root = join(interfaceDir, "node_modules/.cache/cinavo-bench-reference");
  mkdirSync(root, { recursive: true });
  const page = readFileSync(join(interfaceDir, "../assets/index.html"), "utf8");
  writeFileSync(
    join(root, "index.html"),
    page.replace("/src/main.tsx", "./main.tsx"),
  );
  writeFileSync(
    join(root, "main.tsx"),
    "import { createRoot } from 'react-dom/client';\ncreateRoot(document.getElementById('root')!).render(<div />);\n",
  );
  await build({
    configFile,
    root,
    publicDir: false,
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
  });
}

// What the start page pulls in before it can draw: its scripts, module preloads and styles.
function entryFiles(dir) {
  const html = readFileSync(join(dir, "index.html"), "utf8");
  const refs = [
    ...html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g),
  ].map((m) => m[1]);
  return ["/index.html", ...refs];
}

function brotliSize(dir, files) {
  let raw = 0;
  let compressed = 0;
  for (const file of files) {
    const bytes = readFileSync(join(dir, file));
    raw += bytes.length;
    compressed += brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
    }).length;
  }
  return { raw, compressed };
}

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".ttf": "font/ttf",
  ".ico": "image/x-icon",
};
function serve(dir) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://x").pathname;
    let file = join(dir, path);
    let body;
    try {
      body = readFileSync(file);
    } catch {
      file = join(dir, "index.html");
      body = readFileSync(file);
    }
    response.writeHead(200, {
      "Content-Type": TYPES[extname(file)] ?? "application/octet-stream",
    });
    response.end(body);
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve(server)),
  );
}

// Time from navigation start to the frame after #root first holds content (an empty page paints
// nothing, so first contentful paint cannot serve as the common measure).
const PROBE = `
  window.__firstRender = new Promise((resolve) => {
    const watch = () => {
      const root = document.getElementById('root');
      if (!root) return requestAnimationFrame(watch);
      if (root.firstChild) return resolve(performance.now());
      new MutationObserver((_, observer) => { observer.disconnect(); requestAnimationFrame(() => resolve(performance.now())); })
        .observe(root, { childList: true });
    };
    document.readyState === 'loading' ? document.addEventListener('DOMContentLoaded', watch) : watch();
  });`;

async function measure(browser, origin) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
  });
  await context.addInitScript(PROBE);
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  const rendered = await page.evaluate(() => window.__firstRender);
  await context.close();
  return rendered;
}

const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

try {
  const appDir = join(work, "app");
  const refDir = join(work, "reference");
  await buildApp(appDir);
  await buildReference(refDir);
  const app = brotliSize(appDir, entryFiles(appDir));
  const ref = brotliSize(refDir, entryFiles(refDir));

  const [appServer, refServer] = await Promise.all([
    serve(appDir),
    serve(refDir),
  ]);
  const browser = await chromium.launch({
    executablePath: process.env.CINAVO_CHROMIUM ?? "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const origin = (server) => `http://127.0.0.1:${server.address().port}`;
  const samples = { app: [], ref: [] };
  await measure(browser, origin(appServer));
  await measure(browser, origin(refServer));
  // Alternate the two pages so that drift on a shared machine hits both alike.
  for (let i = 0; i < runs; i++) {
    samples.app.push(await measure(browser, origin(appServer)));
    samples.ref.push(await measure(browser, origin(refServer)));
  }
  await browser.close();
  appServer.close();
  refServer.close();

  const kb = (n) => `${(n / 1024).toFixed(1)} KiB`;
  const ms = (n) => `${n.toFixed(1)} ms`;
  const appRender = median(samples.app);
  const refRender = median(samples.ref);
  console.log(
    `entry bundle (index.html + entry scripts and styles), Brotli q11:`,
  );
  console.log(`  interface  ${kb(app.compressed)} (raw ${kb(app.raw)})`);
  console.log(`  empty page ${kb(ref.compressed)} (raw ${kb(ref.raw)})`);
  console.log(`  ratio      ${(app.compressed / ref.compressed).toFixed(2)}×`);
  console.log(
    `time to first render in Chromium, median of ${runs} cold loads (loopback):`,
  );
  console.log(`  interface  ${ms(appRender)}`);
  console.log(`  empty page ${ms(refRender)}`);
  console.log(`  ratio      ${(appRender / refRender).toFixed(2)}×`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
