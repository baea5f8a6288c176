// What the interface benchmarks share: Vite and Playwright from the interface's own install, a
// static server for a built folder, and Chromium launched as the end-to-end suites launch it.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { extname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

export const interfaceDir = fileURLToPath(
  new URL("../../interface/", import.meta.url),
);
export const configFile = join(interfaceDir, "vite.config.ts");
export const require = createRequire(join(interfaceDir, "package.json"));
export const { build } = await import(
  pathToFileURL(require.resolve("vite")).href
);
const { chromium } = require("playwright-core");

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".ico": "image/x-icon",
  ".png": "image/png",
};

// Serves a built folder on a free loopback port; unknown paths get the start page.
export function serve(dir) {
  const server = createServer((request, response) => {
    let file = join(dir, new URL(request.url, "http://x").pathname);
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

export const origin = (server) => `http://127.0.0.1:${server.address().port}`;

export function launchChromium() {
  return chromium.launch({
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
}

// The interface as the app ships it, into a folder of the benchmark's own.
export function buildInterface(outDir) {
  return build({
    configFile,
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
  });
}

// A page of the benchmark's own (its start page and entry module) built with the interface's Vite
// settings. It lives under node_modules so that it resolves React from the same install.
export async function buildPage(name, { html, main }, outDir) {
  const root = join(interfaceDir, "node_modules/.cache", name);
  mkdirSync(root, { recursive: true });
  writeFileSync(join(root, "index.html"), html);
  writeFileSync(join(root, "main.tsx"), main);
  await build({
    configFile,
    root,
    publicDir: false,
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
  });
}

// A fresh context with the window size every benchmark measures at.
export function newWindow(browser) {
  return browser.newContext({ viewport: { width: 1280, height: 800 } });
}

// Serves the app and the reference folders and measures each `runs` times in one Chromium,
// alternating the two so that drift on a shared machine hits both alike; with `warmUp` each is
// loaded once before anything counts. Answers the samples of each.
export async function alternate(
  { appDir, refDir, runs, warmUp = false },
  measureApp,
  measureRef,
) {
  const [appServer, refServer] = await Promise.all([
    serve(appDir),
    serve(refDir),
  ]);
  try {
    const browser = await launchChromium();
    const samples = { app: [], ref: [] };
    if (warmUp) {
      await measureApp(browser, origin(appServer));
      await measureRef(browser, origin(refServer));
    }
    for (let i = 0; i < runs; i++) {
      samples.app.push(await measureApp(browser, origin(appServer)));
      samples.ref.push(await measureRef(browser, origin(refServer)));
    }
    await browser.close();
    return samples;
  } finally {
    appServer.close();
    refServer.close();
  }
}

export { median } from "../table.mjs";
