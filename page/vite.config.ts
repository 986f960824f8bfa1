import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";

// The build goes where CMake asks (each build folder has its own copy).
// Relative addresses keep every request below the bridge's secret path.
export default defineConfig({
  base: "./",
  plugins: [preact()],
  build: {
    outDir: process.env.SONDREL_PAGE_OUT ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
  },
});
