// Test audio made by ffmpeg at test time: a 440 Hz tone of the given length,
// encoded by the given ffmpeg arguments (AAC unless told otherwise).

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after } from "node:test";

export function makeTone(path, seconds, args = ["-c:a", "aac"]) {
  execFileSync("ffmpeg", [
    "-loglevel", "error", "-y", "-f", "lavfi", "-i", `sine=frequency=440:duration=${seconds}`,
    ...args, path,
  ]);
  return path;
}

// One AAC tone for a whole test file, in a folder of its own that goes when
// the file's tests have run.
export function toneForTheseTests(seconds) {
  const folder = mkdtempSync(join(tmpdir(), "sondrel-tone-"));
  after(() => rmSync(folder, { recursive: true, force: true }));
  return makeTone(join(folder, "tone.m4a"), seconds);
}
