// Test audio made by ffmpeg at test time: a 440 Hz tone of the given length,
// encoded by the given ffmpeg arguments (AAC unless told otherwise).

import { execFileSync } from "node:child_process";

export function makeTone(path, seconds, args = ["-c:a", "aac"]) {
  execFileSync("ffmpeg", [
    "-loglevel", "error", "-y", "-f", "lavfi", "-i", `sine=frequency=440:duration=${seconds}`,
    ...args, path,
  ]);
  return path;
}
