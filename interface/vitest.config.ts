import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { defineBuildSettings, resolveBuildSettings } from './build-settings.ts';

const assets = fileURLToPath(new URL('../assets/', import.meta.url));

export default defineConfig({
  plugins: [react()],
  define: defineBuildSettings(resolveBuildSettings(process.env)),
  resolve: { alias: [{ find: /^@assets\//, replacement: assets }] },
  test: {
    include: ['src/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
    reporters: ['default'],
    testTimeout: 30000,
  },
});
