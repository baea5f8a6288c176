import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { defineBuildSettings, resolveBuildSettings } from '../../build-settings.ts';

// Built only by the end-to-end set-up, with the same build settings as the interface.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  publicDir: false,
  cacheDir: fileURLToPath(new URL('../../node_modules/.vite-harness', import.meta.url)),
  define: defineBuildSettings(resolveBuildSettings(process.env)),
  build: { target: 'es2022' },
});
