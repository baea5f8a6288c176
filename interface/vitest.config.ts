import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { defineBuildSettings, resolveBuildSettings } from './build-settings.ts';

const assets = fileURLToPath(new URL('../assets/', import.meta.url));

function findFreePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() =>
        typeof address === 'object' && address ? resolve(address.port) : reject(new Error('no port')),
      );
    });
  });
}

// Transport tests run their own API server on loopback; the build points at it through the devapi setting.
const apiPort = await findFreePort();
const apiOrigin = `http://127.0.0.1:${apiPort}`;

export default defineConfig({
  plugins: [react()],
  define: defineBuildSettings(resolveBuildSettings({ ...process.env, CINAVO_DEVAPI_ORIGIN: apiOrigin })),
  resolve: { alias: [{ find: /^@assets\//, replacement: assets }] },
  test: {
    include: ['src/**/*.test.{ts,tsx}', 'build-settings.test.ts'],
    environment: 'jsdom',
    reporters: ['default'],
    testTimeout: 30000,
    // Suites that import a whole screen after pointing the client at their own server transform it then.
    hookTimeout: 30000,
    env: { CINAVO_TEST_API_PORT: String(apiPort) },
  },
});
