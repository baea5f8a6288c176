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
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import {
  build,
  configFile,
  interfaceDir,
  launchChromium,
  median,
  origin,
  serve,
} from "./harness.mjs";

const runs = Number(process.argv[2] ?? 15);
const work = mkdtempSync(join(tmpdir(), "cinavo-bench-"));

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
  const browser = await launchChromium();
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
