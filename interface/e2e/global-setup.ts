import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevapi } from './support/devapi';
import { serveBuild } from './support/static-server';

const interfaceDir = fileURLToPath(new URL('..', import.meta.url));

// One devapi and one interface build pointed at it, served like the host serves the embedded files.
export default async function globalSetup(): Promise<() => Promise<void>> {
  const devapi = await startDevapi();
  const work = mkdtempSync(join(tmpdir(), 'cinavo-e2e-'));
  try {
    const env = { ...process.env, CINAVO_PROFILE: 'local', CINAVO_DEVAPI_ORIGIN: devapi.origin };
    const build = (outDir: string, extra: string[] = []) =>
      execFileSync('npx', ['vite', 'build', ...extra, '--logLevel', 'warn', '--outDir', outDir, '--emptyOutDir'], {
        cwd: interfaceDir,
        stdio: 'inherit',
        env,
      });
    build(join(work, 'dist'));
    build(join(work, 'harness'), ['--config', 'e2e/harness/vite.config.ts']);
    const site = await serveBuild(join(work, 'dist'));
    const harness = await serveBuild(join(work, 'harness'));
    process.env.CINAVO_E2E_BASE_URL = site.origin;
    process.env.CINAVO_E2E_HARNESS_URL = harness.origin;
    process.env.CINAVO_E2E_DEVAPI = devapi.origin;
    return async () => {
      await site.close();
      await harness.close();
      await devapi.stop();
      rmSync(work, { recursive: true, force: true });
    };
  } catch (error) {
    await devapi.stop();
    rmSync(work, { recursive: true, force: true });
    throw error;
  }
}
