// Size of the host as it ships: the release profile with its interface build embedded, stripped.
// Builds into build/release (the interface into build/release/interface-dist), so the local build
// stays as it is. Run: node bench/host/release-size.mjs
import { spawnSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { measured } from '../table.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const out = join(root, 'build/release');
const interfaceDist = join(out, 'interface-dist');
const GOAL_MIB = 1;

function step(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, stdio: ['ignore', 'inherit', 'inherit'], ...options });
  if (result.error) throw new Error(`${command}: ${result.error.message}`);
  if (result.status !== 0) throw new Error(`${[command, ...args].join(' ')} exited with ${result.status}`);
}

await measured('stripped release host, interface embedded', { most: GOAL_MIB, unit: 'MiB' }, async () => {
  step('npx', ['vite', 'build', '--logLevel', 'warn', '--outDir', interfaceDist, '--emptyOutDir'], {
    cwd: join(root, 'interface'),
    env: { ...process.env, CINAVO_PROFILE: 'release' },
  });
  step('cmake', [
    '-S',
    root,
    '-B',
    out,
    '-G',
    'Ninja',
    '-DCINAVO_PROFILE=release',
    '-DCMAKE_BUILD_TYPE=MinSizeRel',
    '-DBUILD_TESTING=OFF',
    `-DCINAVO_INTERFACE_DIST=${interfaceDist}`,
  ]);
  step('cmake', ['--build', out, '--target', 'cinavo'], {
    env: { ...process.env, CMAKE_BUILD_PARALLEL_LEVEL: process.env.CMAKE_BUILD_PARALLEL_LEVEL ?? '2' },
  });
  const stripped = join(out, 'cinavo-stripped');
  step('strip', ['--strip-unneeded', '-o', stripped, join(out, 'host/cinavo')]);
  const mib = statSync(stripped).size / 1048576;
  return {
    value: Number(mib.toFixed(2)),
    unit: 'MiB',
    note: `unstripped ${(statSync(join(out, 'host/cinavo')).size / 1048576).toFixed(2)} MiB`,
  };
});
