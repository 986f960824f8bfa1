// Writes the npm packages that the built page really holds — code that
// survived tree-shaking, style sheets and files such as fonts — as a JSON
// list to `to`, for the third-party notices. A package the page imports only
// for its types, or whose code is shaken out, is not in it.

import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import type { Plugin } from "vite";

interface BundledPackage {
  name: string;
  version: string;
  folder: string;
}

// The package folder a bundled file comes from, or null for the page's own.
function packageFolder(file: string): string | null {
  const at = file.lastIndexOf("/node_modules/");
  if (at < 0) return null;
  const rest = file.slice(at + "/node_modules/".length).split("/");
  const depth = rest[0].startsWith("@") ? 2 : 1;
  if (rest.length <= depth) return null;
  return file.slice(0, at) + "/node_modules/" + rest.slice(0, depth).join("/");
}

export function bundledPackages(to: string | undefined): Plugin {
  let root = process.cwd();
  return {
    name: "bundled-packages",
    apply: "build",
    configResolved(config) {
      root = config.root;
    },
    generateBundle(_, bundle) {
      if (!to) return;
      const files: string[] = [];
      for (const output of Object.values(bundle)) {
        if (output.type === "chunk") {
          // A style sheet's module renders no script; its rules are in the CSS file.
          for (const [id, module] of Object.entries(output.modules)) {
            if (module.renderedLength > 0 || id.endsWith(".css")) files.push(id);
          }
        } else {
          files.push(...output.originalFileNames.map((name) => resolve(root, name)));
        }
      }
      const folders = new Set(files.map((file) => packageFolder(file.replace(/\?.*$/, ""))));
      folders.delete(null);
      const packages: BundledPackage[] = [...folders].map((folder) => {
        const found = JSON.parse(readFileSync(join(folder!, "package.json"), "utf8"));
        return { name: found.name, version: found.version, folder: folder! };
      });
      packages.sort((a, b) => a.name.localeCompare(b.name));
      mkdirSync(dirname(to), { recursive: true });
      writeFileSync(to, JSON.stringify(packages, null, 2) + "\n");
    },
  };
}
