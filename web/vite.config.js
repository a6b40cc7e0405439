import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The native shell embeds web/dist and serves it from its own origin, so the build
// must be exactly the page, one script, one stylesheet and the logo: nothing copied
// from a public folder and no asset inlined into the script.
export default defineConfig({
  plugins: [react()],
  base: '/',
  publicDir: false,
  // The program built with QH_DEV_SERVER loads the page from here (config/app.json, devUrl).
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.{js,jsx}'],
  },
});
