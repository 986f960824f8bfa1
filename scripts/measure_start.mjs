// How long the desktop app takes from the start of its process to a painted
// search box, seen in the real window: the virtual display is grabbed frame
// by frame while the app starts, and the first frame showing the large
// search box's field ends the measurement. Every run starts on the same data
// folder, as a user's next start does; a first run fills its caches (the
// media framework's plugin registry, the GL shader cache) and is not counted.
// With --bare it times a window whose web view shows only a static search
// field, the floor for any page in this web view on this machine.
//   node scripts/measure_start.mjs [--bare] [runs]

import { spawn } from "node:child_process";
import { performance } from "node:perf_hooks";
import { appBinary, bareBinary, dataFolder, screen, sleep, startApp, startDisplay, stopProcess } from "./desktop_under_xvfb.mjs";

const bare = process.argv.includes("--bare");
const runs = Number(process.argv.slice(2).find((arg) => arg !== "--bare") ?? 5);
const binary = bare ? bareBinary() : appBinary();
const framesPerSecond = 60;
// The band of the screen where the home view's search box sits.
const band = { top: 250, height: 320 };
// The field colour of the dark theme, and how long a run of it marks the box.
const field = [0x1e, 0x21, 0x27];
const boxRun = 400;

function showsSearchBox(frame) {
  const rowBytes = screen.width * 3;
  for (let y = 0; y < band.height; y += 2) {
    let run = 0;
    for (let x = 0; x < screen.width; x++) {
      const at = y * rowBytes + x * 3;
      const same =
        Math.abs(frame[at] - field[0]) <= 2 &&
        Math.abs(frame[at + 1] - field[1]) <= 2 &&
        Math.abs(frame[at + 2] - field[2]) <= 2;
      run = same ? run + 1 : 0;
      if (run >= boxRun) return true;
    }
  }
  return false;
}

// Frames of the band as they arrive, each with its arrival time.
function grabFrames(display, onFrame) {
  const grabber = spawn(
    "ffmpeg",
    [
      "-loglevel", "error",
      "-f", "x11grab",
      "-framerate", String(framesPerSecond),
      "-video_size", `${screen.width}x${band.height}`,
      "-i", `${display}+0,${band.top}`,
      "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1",
    ],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const size = screen.width * band.height * 3;
  let pending = Buffer.alloc(0);
  grabber.stdout.on("data", (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= size) {
      onFrame(pending.subarray(0, size), performance.now());
      pending = pending.subarray(size);
    }
  });
  return grabber;
}

async function measureOnce(data) {
  const display = await startDisplay();
  let started = null;
  let painted = null;
  let grabbing;
  const firstFrame = new Promise((ok) => {
    grabbing = grabFrames(display.display, (frame, at) => {
      ok();
      if (started !== null && painted === null && at > started && showsSearchBox(frame)) painted = at;
    });
  });
  try {
    await firstFrame;
    started = performance.now();
    const { app } = startApp({ display: display.display, data: data.path, binary });
    for (let waited = 0; painted === null && waited < 20000; waited += 10) await sleep(10);
    await stopProcess(app);
    if (painted === null) throw new Error("the search box never showed");
    return painted - started;
  } finally {
    await stopProcess(grabbing);
    await display.stop();
  }
}

const data = dataFolder({ settings: { theme: "dark" } });
const figures = [];
try {
  await measureOnce(data);
  for (let i = 0; i < runs; i++) {
    const ms = await measureOnce(data);
    figures.push(ms);
    console.log(`run ${i + 1}: ${ms.toFixed(0)} ms`);
  }
} finally {
  data.remove();
}
figures.sort((a, b) => a - b);
const median = figures[Math.floor(figures.length / 2)];
console.log(
  `${bare ? "bare web view" : "start"} to search box painted: median ${median.toFixed(0)} ms, best ${figures[0].toFixed(0)} ms ` +
    `over ${runs} runs (frames every ${(1000 / framesPerSecond).toFixed(0)} ms)`,
);
