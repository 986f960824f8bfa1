// The maker's update server and an installed copy of the app that trusts it.
// The server under test is built with this build folder's own test key
// (update-test-key/ beside bin/) and copied into <prefix>/lib/sondrel/, the
// only place a copy updates itself; packages are signed with that key by the
// minisign tool.

import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { binDir } from "./harness.mjs";

const testKey = join(binDir, "..", "update-test-key", "key.sec");
export const updatePlatform = `linux-${process.arch === "arm64" ? "aarch64" : "x86_64"}`;

// Answers the installed program's path and a function that removes the install.
export function installServer() {
  const prefix = mkdtempSync(join(tmpdir(), "sondrel-install-"));
  const folder = join(prefix, "lib", "sondrel");
  mkdirSync(folder, { recursive: true });
  const program = join(folder, "sondrel-server");
  copyFileSync(join(binDir, "sondrel-server-update-test"), program);
  chmodSync(program, 0o755);
  return { program, remove: () => rmSync(prefix, { recursive: true, force: true }) };
}

// A package of `version` (a program folder whose server prints its version)
// and its signature, as the manifest carries it.
export function signedPackage(version) {
  const work = mkdtempSync(join(tmpdir(), "sondrel-package-"));
  try {
    const folder = join(work, "sondrel");
    mkdirSync(folder);
    writeFileSync(join(folder, "sondrel-server"), `#!/bin/sh\necho "sondrel ${version}"\n`, { mode: 0o755 });
    const archive = join(work, "package.tar.gz");
    execFileSync("tar", ["-czf", archive, "-C", folder, "."]);
    execFileSync("minisign", ["-S", "-s", testKey, "-m", archive, "-t", `sondrel ${version}`], {
      stdio: "ignore",
    });
    return {
      bytes: readFileSync(archive),
      signature: readFileSync(`${archive}.minisig`).toString("base64"),
    };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// Serves the manifest at /downloads/latest.json offering `version`, and its
// package; `manifest` replaces the manifest's text. `delays` holds an answer
// back by path: for that many milliseconds, or, for Infinity, until
// `release(path)`. Counts the requests per path.
export async function startUpdateServer({ version, manifest, delays = {} }) {
  const held = new Map();
  const released = new Set();
  const counts = {};
  let base = "";
  const signed = version ? signedPackage(version) : null;
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    counts[path] = (counts[path] ?? 0) + 1;
    const delay = delays[path];
    if (delay === Infinity && !released.has(path))
      await new Promise((resolve) => held.set(path, resolve));
    else if (delay) await new Promise((resolve) => setTimeout(resolve, delay));
    if (path === "/downloads/latest.json") {
      const text =
        manifest ??
        JSON.stringify({
          version,
          notes: "Faster matching",
          platforms: {
            [updatePlatform]: { url: `${base}/downloads/package.tar.gz`, signature: signed.signature },
          },
        });
      response.writeHead(200, { "content-type": "application/json" });
      return response.end(text);
    }
    if (path === "/downloads/package.tar.gz" && signed) {
      response.writeHead(200, { "content-type": "application/gzip", "content-length": signed.bytes.length });
      return response.end(signed.bytes);
    }
    response.writeHead(404, { "content-type": "text/plain" });
    response.end("no fixture");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    counts,
    release: (path) => {
      released.add(path);
      held.get(path)?.();
    },
    close: () => {
      for (const resolve of held.values()) resolve();
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
