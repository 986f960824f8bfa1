// The download engine and its script runtime as an earlier start left them in
// the tools folder, so that nothing is fetched: the stand-in scripts of
// tests/support, or an engine script of the caller's.

import { chmodSync, copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const support = join(dirname(fileURLToPath(import.meta.url)), "..", "support");

// `conf` holds the stand-in engine's instructions (see tests/support/fake-yt-dlp);
// `script` replaces the engine altogether.
export function placeEngine(data, { conf = "", script } = {}) {
  const tools = join(data, "tools");
  mkdirSync(tools, { recursive: true });
  if (script) writeFileSync(join(tools, "yt-dlp"), script);
  else copyFileSync(join(support, "fake-yt-dlp"), join(tools, "yt-dlp"));
  copyFileSync(join(support, "fake-qjs"), join(tools, "qjs"));
  chmodSync(join(tools, "yt-dlp"), 0o755);
  chmodSync(join(tools, "qjs"), 0o755);
  writeFileSync(join(tools, "yt-dlp.json"), JSON.stringify({ version: "2026.11.01", checkedAt: Date.now() }));
  writeFileSync(join(tools, "qjs.json"), JSON.stringify({ version: "v0.17.0" }));
  writeFileSync(join(tools, "yt-dlp.conf"), conf);
}

// Instructions for the stand-in engine of a test already running.
export function engineConf(data, conf) {
  writeFileSync(join(data, "tools", "yt-dlp.conf"), conf);
}
