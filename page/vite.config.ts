import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import type { Plugin } from "vite";
import { defineConfig, type ProxyOptions } from "vitest/config";
import preact from "@preact/preset-vite";
import { bundledPackages } from "./vite/bundled_packages";

// `npm run dev` serves the page from its sources and hands the bridge's
// requests to a running sondrel-server: SONDREL_SERVER is the address it
// printed (secret included). The server refuses other origins, so the proxy
// speaks for the dev page only, and refuses requests of any other origin.
function bridgeProxy(address: string | undefined): Record<string, ProxyOptions> | undefined {
  if (!address) return undefined;
  const server = new URL(address);
  const secretPath = server.pathname.endsWith("/") ? server.pathname : `${server.pathname}/`;
  const route: ProxyOptions = {
    target: server.origin,
    changeOrigin: true,
    rewrite: (path) => secretPath + path.replace(/^\//, ""),
    configure: (proxy) => {
      proxy.on("proxyReq", (request, incoming, response) => {
        const origin = incoming.headers.origin;
        const own = `http://${incoming.headers.host}`;
        if (origin && origin !== own) {
          request.destroy();
          response.writeHead(403).end("forbidden");
          return;
        }
        if (origin) request.setHeader("origin", server.origin);
      });
    },
  };
  return { "/ipc": route, "/events": route, "/media": route };
}

// The page's script holds up the first render: a blank frame drawn while it
// loads would only delay it on a slow machine.
function renderBlockingEntry(): Plugin {
  return {
    name: "render-blocking-entry",
    transformIndexHtml: {
      order: "post",
      handler: (html) => html.replace('<script type="module" ', '<script type="module" blocking="render" '),
    },
  };
}

// The classic scripts that run before the page's script (src/boot/) are
// built into one file, named by its content's hash as the rest of the build
// is: one request fewer before the first paint, and the browser keeps it.
function bootScriptsInOne(): Plugin {
  const bootScript = /<script src="\.\/(src\/boot\/[a-z_]+\.js)"\s*><\/script>\s*/g;
  return {
    name: "boot-scripts-in-one",
    apply: "build",
    enforce: "post",
    generateBundle(_, bundle) {
      const page = bundle["index.html"];
      if (page?.type !== "asset" || typeof page.source !== "string") return;
      const paths = [...page.source.matchAll(bootScript)].map((match) => match[1]);
      if (paths.length === 0) return;
      const reference = this.emitFile({
        type: "asset",
        name: "boot.js",
        source: paths.map((path) => readFileSync(resolve(__dirname, path), "utf8")).join("\n"),
      });
      let first = true;
      page.source = page.source.replace(bootScript, (tag) => {
        if (!first) return "";
        first = false;
        return tag.replace(/src="[^"]*"/, `src="./${this.getFileName(reference)}"`);
      });
    },
  };
}

// The build goes where CMake asks (each build folder has its own copy), and
// so does the list of the packages it holds.
// Relative addresses keep every request below the bridge's secret path.
export default defineConfig({
  base: "./",
  plugins: [
    preact(),
    renderBlockingEntry(),
    bootScriptsInOne(),
    bundledPackages(process.env.SONDREL_PAGE_PACKAGES),
  ],
  server: { proxy: bridgeProxy(process.env.SONDREL_SERVER) },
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
