// Plays a saved track of each format in the desktop app's real window and
// reports, as JSON, whether its position passed 1 s, how long a press of play
// took to reach audible position, and whether the system media controls
// (MPRIS on the session bus) show the title and toggle playback.
//
// Run through scripts/play-check, which provides the display and the bus.
// Exits 1 when a check fails.

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { routedHosts } from "../e2e/harness.mjs";
import { startRealWindow } from "../support/real_window.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const binDir = process.env.SONDREL_BIN_DIR ?? join(root, "build", "bin");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One 8-second tone per format the app saves or fetches.
const formats = [
  { ext: "mp3", codec: ["-c:a", "libmp3lame", "-b:a", "192k"] },
  { ext: "m4a", codec: ["-c:a", "aac", "-b:a", "160k"] },
  { ext: "flac", codec: ["-c:a", "flac"] },
  { ext: "wav", codec: ["-c:a", "pcm_s16le"] },
  { ext: "webm", codec: ["-c:a", "libopus", "-b:a", "128k"] },
];
// Extra plays of the first format for the start-time figure.
const timedPlays = 5;

function makeLibrary(data, music) {
  const batchId = "check";
  const items = formats.map(({ ext, codec }, index) => {
    const path = join(music, `Tone ${ext}.${ext}`);
    execFileSync("ffmpeg", [
      "-loglevel", "error", "-y",
      "-f", "lavfi", "-i", `sine=frequency=${330 + index * 110}:duration=8`,
      "-ac", "2", ...codec, path,
    ]);
    const track = { id: `check-${ext}`, title: `Tone ${ext}`, artists: [{ name: "Sondrel check" }] };
    return {
      key: `${batchId}:${track.id}`,
      batchId,
      track,
      index,
      format: ext,
      state: "done",
      progress: 100,
      path,
      attempts: 1,
    };
  });
  const queue = {
    batches: [{ id: batchId, title: "Formats", createdAt: Date.now(), done: true, folder: music }],
    items,
    library: Object.fromEntries(items.map((item) => [item.track.id, item.path])),
    folders: {},
  };
  writeFileSync(join(data, "queue.json"), JSON.stringify(queue));
  return { batchId, items };
}

// Nothing reaches the internet: every outside service points at a closed port.
function closeOutsideServices(data) {
  writeFileSync(join(data, "endpoints.json"), JSON.stringify(routedHosts()));
}

// Starts playing the batch from `key` as a press of play would, and answers
// the milliseconds until the element's position moved past 0, and the
// player's state once the position has passed 1 s (or the wait ended); null
// while the page does not know the batch yet.
async function playOne(window, batchId, key) {
  return window.evaluate(`(async () => {
    const player = globalThis.sondrelPlayer;
    const audio = player.audio;
    const pressed = performance.now();
    let audibleAfter = null;
    const watch = setInterval(() => {
      if (audibleAfter === null && audio.currentTime > 0 && !audio.paused)
        audibleAfter = Math.round(performance.now() - pressed);
    }, 2);
    player.playBatch(${JSON.stringify(batchId)}, ${JSON.stringify(key)});
    // The page's copy of the queue has not brought the batch yet.
    if (!player.current) {
      clearInterval(watch);
      return null;
    }
    const end = pressed + 10000;
    while (performance.now() < end && !player.error && audio.currentTime <= 1.2)
      await new Promise((resolve) => setTimeout(resolve, 20));
    clearInterval(watch);
    return {
      title: player.current?.title ?? null,
      playing: player.playing,
      position: Math.round(audio.currentTime * 100) / 100,
      duration: Math.round(player.duration * 100) / 100,
      error: player.error,
      audibleAfter,
    };
  })()`);
}

function gdbus(...args) {
  return execFileSync("gdbus", ["call", "--session", ...args], { encoding: "utf8" }).trim();
}

async function mprisName() {
  for (let attempt = 0; attempt < 50; attempt++) {
    const names = gdbus(
      "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
      "--method", "org.freedesktop.DBus.ListNames",
    );
    const found = names.match(/org\.mpris\.MediaPlayer2\.[^',]+/);
    if (found) return found[0];
    await sleep(100);
  }
  return null;
}

async function checkMediaControls(window) {
  const name = await mprisName();
  if (!name) return { ok: false, reason: "no MPRIS player on the session bus" };
  const mpris = (method, ...args) =>
    gdbus("--dest", name, "--object-path", "/org/mpris/MediaPlayer2", "--method", method, ...args);
  const property = (key) =>
    mpris("org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player", key);
  const title = await window.evaluate("globalThis.sondrelPlayer.current?.title ?? null");
  const metadata = property("Metadata");
  const playingBefore = await window.evaluate("globalThis.sondrelPlayer.playing");
  const toggled = [];
  for (let press = 0; press < 2; press++) {
    mpris("org.mpris.MediaPlayer2.Player.PlayPause");
    const want = press === 0 ? !playingBefore : playingBefore;
    const reached = await window
      .waitFor(`globalThis.sondrelPlayer.playing === ${want}`, { timeout: 5000 })
      .then(() => true, () => false);
    toggled.push({ want, reached, status: property("PlaybackStatus").match(/'(\w+)'/)?.[1] });
  }
  const showsTitle = title !== null && metadata.includes(`'xesam:title': <'${title}'>`);
  return {
    ok: showsTitle && toggled.every((step) => step.reached),
    name,
    title,
    showsTitle,
    toggled,
  };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const data = mkdtempSync(join(tmpdir(), "sondrel-play-check-"));
  const music = join(data, "Music");
  mkdirSync(music);
  const { batchId, items } = makeLibrary(data, music);
  closeOutsideServices(data);
  const window = await startRealWindow({
    binDir,
    dataDir: data,
    env: { SONDREL_DOWNLOAD_DIR: music },
  });
  const report = { formats: {}, startMs: null, mediaControls: null };
  try {
    await window.waitFor("globalThis.sondrelPlayer && document.readyState === 'complete'", {
      timeout: 30_000,
    });
    // A user takes a moment before the first press; the window warms its
    // media stack meanwhile, and the first format's figure shows whether it did.
    await sleep(2000);
    for (const item of items) {
      let result = await playOne(window, batchId, item.key);
      for (let wait = 0; !result && wait < 200; wait++) {
        await sleep(50);
        result = await playOne(window, batchId, item.key);
      }
      if (!result) throw new Error("the page never had the batch");
      report.formats[item.format] = { ok: !result.error && result.position > 1, ...result };
    }
    const starts = [];
    for (let run = 0; run < timedPlays; run++) {
      const result = await playOne(window, batchId, items[run % 2].key);
      if (result.audibleAfter !== null) starts.push(result.audibleAfter);
    }
    report.startMs = starts.length ? { median: median(starts), runs: starts } : null;
    report.mediaControls = await checkMediaControls(window);
  } finally {
    await window.stop();
    rmSync(data, { recursive: true, force: true });
  }
  const ok =
    Object.values(report.formats).every((format) => format.ok) && report.mediaControls?.ok;
  console.log(JSON.stringify({ ok, ...report }, null, 2));
  process.exitCode = ok ? 0 : 1;
}

await main();
