// What the interface benchmarks share: Vite and Playwright from the interface's own install, a
// static server for a built folder, and Chromium launched as the end-to-end suites launch it.
import { readFileSync } from "node:fs";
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

export { median } from "../table.mjs";
