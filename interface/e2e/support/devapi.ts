import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../../../', import.meta.url));
const START_LIMIT_MS = 60_000;

// A folder the set-up made, named by the environment or made (once) by its script.
function generatedFolder(variable: string, script: string): string {
  const given = process.env[variable];
  if (given) return given;
  return execFileSync(join(repo, 'scripts', script), { encoding: 'utf8' }).trim();
}

// A private devapi on a free loopback port with a fresh seed, so suites never meet other runs.
export async function startDevapi(): Promise<{ origin: string; stop: () => Promise<void> }> {
  const binary = join(repo, 'build/devapi/cinavo-devapi');
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build it first (scripts/build.sh devapi)`);
  const data = mkdtempSync(join(tmpdir(), 'cinavo-devapi-'));
  symlinkSync(generatedFolder('CINAVO_MEDIA_DIR', 'media.sh'), join(data, 'media'));
  symlinkSync(generatedFolder('CINAVO_LIVE_MEDIA_DIR', 'live-media.sh'), join(data, 'live'));

  const child = spawn(binary, ['--port', '0', '--data', data, '--reset'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const origin = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`devapi did not start:\n${output}`)), START_LIMIT_MS);
    const read = (chunk: Buffer) => {
      output += chunk.toString();
      const found = /^listening on (http:\/\/127\.0\.0\.1:\d+)/m.exec(output);
      if (found?.[1]) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`devapi exited with ${code}:\n${output}`));
    });
  });
  // Keep draining its output so the pipe never fills up.
  child.stdout.resume();
  child.stderr.resume();

  return {
    origin,
    stop: async () => {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(data, { recursive: true, force: true });
    },
  };
}
