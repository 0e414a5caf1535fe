import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";

// The desktop shell's web engine is Chromium 102: everything must run there.
export default defineConfig({
  root: import.meta.dirname,
  base: "/",
  plugins: [react()],
  build: {
    target: "chrome102",
    cssTarget: "chrome102",
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // The 3D robot's chunk (three.js) is loaded only by the pet page, on demand.
    chunkSizeWarningLimit: 700,
    rollupOptions: {
      input: {
        pet: resolve(import.meta.dirname, "pet.html"),
        settings: resolve(import.meta.dirname, "settings.html"),
        sticky: resolve(import.meta.dirname, "sticky.html"),
        // The robot gallery is built only for the browser tests, never shipped.
        ...(process.env.NILORA_TEST_PAGES ? { "robot-gallery": resolve(import.meta.dirname, "e2e/robot-gallery.html") } : {}),
      },
    },
  },
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
    environment: "node",
    // jsdom start-up alone can pass the 5 s default on a loaded two-core machine.
    testTimeout: 20000,
  },
});
