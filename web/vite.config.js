import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The native shell embeds web/dist and serves it from its own origin, so the build
// must be exactly the page, one script, one stylesheet and the logo: nothing copied
// from a public folder and no asset inlined into the script.
export default defineConfig({
  plugins: [react()],
  base: '/',
  publicDir: false,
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
