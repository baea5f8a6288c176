// Entry bundle of the interface against an empty React page built with the same Vite settings:
// Brotli size of what the start page loads before drawing, the screens it holds besides the home
// tab, and time to first render in Chromium.
// Run: node bench/interface/bundle.mjs [runs]   (needs interface/node_modules and /usr/bin/chromium)
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative, sep } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import {
  alternate,
  buildInterface,
  buildPage,
  interfaceDir,
  median,
  newWindow,
} from "./harness.mjs";
import { measured } from "../table.mjs";

const runs = Number(process.argv[2] ?? process.env.CINAVO_BENCH_RUNS ?? 15);
const work = mkdtempSync(join(tmpdir(), "cinavo-bench-"));

// The reference: the start page with an entry that renders an empty React element.
function buildReference(outDir) {
  const page = readFileSync(join(interfaceDir, "../assets/index.html"), "utf8");
  return buildPage(
    "cinavo-bench-reference",
    {
      html: page.replace("/src/main.tsx", "./main.tsx"),
      main: "import { createRoot } from 'react-dom/client';\ncreateRoot(document.getElementById('root')!).render(<div />);\n",
    },
    outDir,
  );
}

// What the start page pulls in before it can draw: its scripts, module preloads and styles.
function entryFiles(dir) {
  const html = readFileSync(join(dir, "index.html"), "utf8");
  const refs = [
    ...html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g),
  ].map((m) => m[1]);
  return ["/index.html", ...refs];
}

// The screen folders whose modules the start page loads before drawing: the entry chunk and what
// it imports statically. Only the home tab belongs there.
function screensInEntry(output) {
  const chunks = new Map(
    [output]
      .flat()
      .flatMap((result) => result.output)
      .filter((item) => item.type === "chunk")
      .map((chunk) => [chunk.fileName, chunk]),
  );
  const seen = new Set();
  const pending = [...chunks.values()].filter((chunk) => chunk.isEntry);
  while (pending.length) {
    const chunk = pending.pop();
    if (seen.has(chunk.fileName)) continue;
    seen.add(chunk.fileName);
    for (const name of chunk.imports) pending.push(chunks.get(name));
  }
  const screensDir = join(interfaceDir, "src/screens");
  const folders = new Set();
  for (const name of seen)
    for (const id of chunks.get(name).moduleIds) {
      const path = relative(screensDir, id);
      if (path.startsWith("..") || !path.includes(sep)) continue;
      const folder = path.split(sep)[0];
      if (folder !== "home") folders.add(folder);
    }
  return [...folders].sort();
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
// nothing, so first contentful paint cannot serve as the common measure). Content that is already
// there when the document has loaded (a render committed while the entry ran) still waits for that
// frame.
const PROBE = `
  window.__firstRender = new Promise((resolve) => {
    const watch = () => {
      const root = document.getElementById('root');
      if (!root) return requestAnimationFrame(watch);
      if (root.firstChild) return requestAnimationFrame(() => resolve(performance.now()));
      new MutationObserver((_, observer) => { observer.disconnect(); requestAnimationFrame(() => resolve(performance.now())); })
        .observe(root, { childList: true });
    };
    document.readyState === 'loading' ? document.addEventListener('DOMContentLoaded', watch) : watch();
  });`;

async function measure(browser, origin) {
  const context = await newWindow(browser);
  await context.addInitScript(PROBE);
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  const rendered = await page.evaluate(() => window.__firstRender);
  await context.close();
  return rendered;
}

const kb = (n) => `${(n / 1024).toFixed(1)} KiB`;

try {
  const appDir = join(work, "app");
  const refDir = join(work, "reference");
  const output = await buildInterface(appDir);
  await buildReference(refDir);
  const app = brotliSize(appDir, entryFiles(appDir));
  const ref = brotliSize(refDir, entryFiles(refDir));

  await measured(
    "entry bundle, Brotli q11",
    { most: 90, unit: "KiB" },
    async () => ({
      value: Number((app.compressed / 1024).toFixed(1)),
      unit: "KiB",
      note: `index.html with its entry scripts and styles, raw ${kb(app.raw)}; an empty React page ${kb(ref.compressed)} (raw ${kb(ref.raw)})`,
    }),
  );
  await measured(
    "screens besides the home tab in the entry",
    { most: 0, unit: "" },
    async () => {
      const folders = screensInEntry(output);
      return {
        value: folders.length,
        note: folders.length
          ? `loaded before the first draw: ${folders.join(", ")}`
          : undefined,
      };
    },
  );

  await measured(
    "first render against an empty React page",
    { most: 1.3 },
    async () => {
      const samples = await alternate(
        { appDir, refDir, runs, warmUp: true },
        measure,
        measure,
      );
      const appRender = median(samples.app);
      const refRender = median(samples.ref);
      return {
        value: Number(appRender.toFixed(1)),
        unit: "ms",
        reference: `empty page ${refRender.toFixed(1)} ms`,
        ratio: appRender / refRender,
        note: `Chromium, median of ${runs} cold loads over loopback, navigation start to the frame after #root first holds content`,
      };
    },
  );
} finally {
  rmSync(work, { recursive: true, force: true });
}
