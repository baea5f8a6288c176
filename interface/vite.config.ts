import { createHash } from 'node:crypto';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig, type Plugin } from 'vite';
import {
  contentSecurityPolicy,
  defineBuildSettings,
  resolveBuildSettings,
  serviceMeta,
  type BuildSettings,
} from './build-settings.ts';

// The policy goes right after the character set in the built start page, so it covers everything
// that follows, and names the page's inline styles by their final (minified) text; the service's
// address follows it. The dev server
// is left without one: it injects an inline preamble and styles and talks HMR over a socket.
function contentSecurityPolicyMeta(settings: BuildSettings): Plugin {
  const charset = /<meta charset="utf-8" \/>/;
  return {
    name: 'cinavo-content-security-policy',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html) {
        if (!charset.test(html)) throw new Error('the start page must declare its character set first');
        const hashes = [...html.matchAll(/<style>([^<]*)<\/style>/g)].map(([, css = '']) =>
          createHash('sha256').update(css).digest('base64'),
        );
        const policy = `<meta http-equiv="Content-Security-Policy" content="${contentSecurityPolicy(settings, hashes)}" />`;
        const service = serviceMeta(settings);
        const metas = service ? `${policy}\n    ${service}` : policy;
        return html.replace(charset, (declaration) => `${declaration}\n    ${metas}`);
      },
    },
  };
}

const settings = resolveBuildSettings(process.env);
const here = fileURLToPath(new URL('.', import.meta.url));
const assets = fileURLToPath(new URL('../assets/', import.meta.url));

// The start page and the brand files live in assets/ (the host embeds what the build writes to dist/).
export default defineConfig({
  root: assets,
  publicDir: `${assets}public`,
  cacheDir: `${here}node_modules/.vite`,
  envDir: here,
  plugins: [react(), contentSecurityPolicyMeta(settings)],
  define: defineBuildSettings(settings),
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
    // Both web views load module scripts and their imports natively; the lazy screens import only
    // the entry, which is already loaded, so there is nothing to preload ahead.
    modulePreload: false,
    rollupOptions: {
      // The remux adapter and its media kit load only inside the desktop host, under their own name.
      output: {
        chunkFileNames: (chunk) =>
          chunk.facadeModuleId?.endsWith('/src/playback/desktopMedia.ts')
            ? 'assets/desktop-media-[hash].js'
            : 'assets/[name]-[hash].js',
      },
    },
  },
});
