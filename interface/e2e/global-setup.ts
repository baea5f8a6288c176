import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveBuild } from './support/static-server';

const interfaceDir = fileURLToPath(new URL('..', import.meta.url));

export default async function globalSetup(): Promise<() => Promise<void>> {
  const work = mkdtempSync(join(tmpdir(), 'cinavo-e2e-'));
  const dist = join(work, 'dist');
  execFileSync('npx', ['vite', 'build', '--logLevel', 'warn', '--outDir', dist, '--emptyOutDir'], {
    cwd: interfaceDir,
    stdio: 'inherit',
    env: { ...process.env, CINAVO_PROFILE: 'local' },
  });
  const site = await serveBuild(dist);
  process.env.CINAVO_E2E_BASE_URL = site.origin;
  return async () => {
    await site.close();
    rmSync(work, { recursive: true, force: true });
  };
}
