import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';
import { defineBuildSettings, resolveBuildSettings } from './build-settings.ts';

const here = fileURLToPath(new URL('.', import.meta.url));
const assets = fileURLToPath(new URL('../assets/', import.meta.url));

// The start page and the brand files live in assets/ (the host embeds what the build writes to dist/).
export default defineConfig({
  root: assets,
  publicDir: `${assets}public`,
  cacheDir: `${here}node_modules/.vite`,
  envDir: here,
  plugins: [react()],
  define: defineBuildSettings(resolveBuildSettings(process.env)),
  resolve: {
    alias: [
      { find: /^\/src\//, replacement: `${here}src/` },
      { find: /^@assets\//, replacement: assets },
    ],
  },
  server: {
    host: '127.0.0.1',
    port: 8081,
    strictPort: true,
    fs: { allow: [here, assets] },
  },
  preview: { host: '127.0.0.1', port: 8081, strictPort: true },
  build: {
    outDir: `${here}dist`,
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
  },
});
