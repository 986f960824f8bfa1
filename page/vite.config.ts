import { readFileSync } from "node:fs";
import { basename, resolve } from "node:path";
import type { Plugin } from "vite";
import { defineConfig, type ProxyOptions } from "vitest/config";
import preact from "@preact/preset-vite";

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
// built under names that carry their content's hash, as the rest of the
// build is: the browser keeps them, and a reload does not wait on them.
function contentNamedBootScripts(): Plugin {
  const bootScript = /src="\.\/(src\/boot\/[a-z_]+\.js)"/g;
  return {
    name: "content-named-boot-scripts",
    apply: "build",
    enforce: "post",
    generateBundle(_, bundle) {
      const page = bundle["index.html"];
      if (page?.type !== "asset" || typeof page.source !== "string") return;
      page.source = page.source.replace(bootScript, (_, path: string) => {
        const reference = this.emitFile({
          type: "asset",
          name: basename(path),
          source: readFileSync(resolve(__dirname, path), "utf8"),
        });
        return `src="./${this.getFileName(reference)}"`;
      });
    },
  };
}

// The build goes where CMake asks (each build folder has its own copy).
// Relative addresses keep every request below the bridge's secret path.
export default defineConfig({
  base: "./",
  plugins: [preact(), renderBlockingEntry(), contentNamedBootScripts()],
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
