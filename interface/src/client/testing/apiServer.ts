import { vi } from 'vitest';
import { startTestServer, type TestServer } from './testServer';

// A scripted API server of this test file's own: the build settings reach the code as globals in
// Vitest, so pointing the base address at a private port lets files run side by side. Modules that
// read the address must be imported after this, hence the fresh module registry.
export async function startPrivateApiServer(): Promise<TestServer> {
  const server = await startTestServer();
  (globalThis as Record<string, unknown>).__CINAVO_API_BASE_URL__ = `${server.origin}/api/v1`;
  vi.resetModules();
  return server;
}
