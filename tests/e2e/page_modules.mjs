// The page's own TypeScript modules for tests that run in Node: Vite builds
// the named exports into one ES module in a temporary folder.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const pageDir = join(here, "..", "..", "page");
const require = createRequire(join(pageDir, "package.json"));

// `exports` maps a module of page/src (without extension) to the names it
// should give, e.g. {"state/core/queue": ["QueueMirror"]}.
export async function loadPageModules(exports) {
  const folder = mkdtempSync(join(tmpdir(), "sondrel-page-modules-"));
  try {
    const entry = join(folder, "entry.ts");
    writeFileSync(
      entry,
      Object.entries(exports)
        .map(([path, names]) => `export { ${names.join(", ")} } from "${join(pageDir, "src", path)}";`)
        .join("\n"),
    );
    const { build } = await import(pathToFileURL(require.resolve("vite")).href);
    await build({
      root: pageDir,
      configFile: false,
      logLevel: "silent",
      build: {
        lib: { entry, formats: ["es"], fileName: () => "modules.mjs" },
        outDir: join(folder, "out"),
        minify: false,
        target: "node20",
      },
    });
    return await import(pathToFileURL(join(folder, "out", "modules.mjs")).href);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
