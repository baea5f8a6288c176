// A loopback server for the remux benchmarks: files by name under /media/, with open-ended byte
// ranges as the service answers them, counting what actually leaves it.
import { fork } from "node:child_process";
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { basename } from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = { ".mkv": "video/x-matroska", ".mp4": "video/mp4" };

export function serveMedia(files, port = 0) {
  const byPath = new Map(
    files.map((file) => [`/media/${basename(file)}`, file]),
  );
  const served = { bytes: 0, requests: 0, byFile: {} };
  const server = createServer((request, response) => {
    const file = byPath.get(new URL(request.url, "http://x").pathname);
    if (!file) {
      response.writeHead(404);
      return response.end();
    }
    served.requests += 1;
    const name = basename(file);
    served.byFile[name] ??= { bytes: 0, requests: 0 };
    served.byFile[name].requests += 1;
    const size = statSync(file).size;
    const from = Number(
      /bytes=(\d+)-/.exec(request.headers.range ?? "")?.[1] ?? 0,
    );
    response.writeHead(206, {
      "Content-Type": TYPES[file.slice(file.lastIndexOf("."))],
      "Content-Length": size - from,
      "Content-Range": `bytes ${from}-${size - 1}/${size}`,
      "Accept-Ranges": "bytes",
    });
    if (request.method === "HEAD") return response.end();
    const stream = createReadStream(file, { start: from });
    stream.on("data", (chunk) => {
      served.bytes += chunk.length;
      served.byFile[name].bytes += chunk.length;
      if (!response.write(chunk)) stream.pause();
    });
    response.on("drain", () => stream.resume());
    response.on("close", () => stream.destroy());
    stream.on("end", () => response.end());
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () =>
      resolve({
        served,
        origin: `http://127.0.0.1:${server.address().port}`,
        close: () => {
          server.close();
          server.closeAllConnections();
        },
      }),
    );
  });
}

// The same server in a process of its own, as the service is for the web view: its work is not
// counted against whoever reads from it.
export async function serveMediaApart(files) {
  const child = fork(fileURLToPath(import.meta.url), files);
  const ask = (question) =>
    new Promise((resolve) => {
      child.once("message", resolve);
      child.send(question);
    });
  const { origin } = await new Promise((resolve, reject) => {
    child.once("message", resolve);
    child.once("error", reject);
  });
  return { origin, served: () => ask("served"), close: () => child.kill() };
}

if (process.argv[1] === fileURLToPath(import.meta.url) && process.send) {
  const server = await serveMedia(process.argv.slice(2));
  process.on("message", () => process.send(server.served));
  process.on("disconnect", () => process.exit());
  process.send({ origin: server.origin });
}
