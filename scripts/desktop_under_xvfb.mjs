// Runs the desktop app on a virtual display of its own, with a throwaway data
// folder whose endpoints.json sends Spotify to the fixture server of the
// end-to-end tests (and every other outside service nowhere). Used by the
// screenshot and start-time scripts.

import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { placeEngine } from "../tests/e2e/fake_engine.mjs";
import { routedHosts, startSpotifyFixture } from "../tests/e2e/harness.mjs";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
export const screen = { width: 1200, height: 820 };
export const albumLink = "https://open.spotify.com/album/2noRn2Aes5aoNVsU6iWThc";

function builtBinary(name) {
  const bin = join(process.env.SONDREL_BIN_DIR ?? join(root, "build", "bin"), name);
  if (!existsSync(bin)) throw new Error(`no ${bin}: run make build first`);
  return bin;
}

export const appBinary = () => builtBinary("sondrel");
export const bareBinary = () => builtBinary("bench_bare_webview");

// A virtual screen the size of the app's window, so the window fills it.
export async function startDisplay() {
  const server = spawn(
    "Xvfb",
    // Without a pointer, an empty window counts as empty.
    ["-displayfd", "3", "-screen", "0", `${screen.width}x${screen.height}x24`, "-nolisten", "tcp", "-nocursor"],
    // Its complaints about displays already taken are noise.
    { stdio: ["ignore", "ignore", "ignore", "pipe"] },
  );
  const number = await new Promise((ok, fail) => {
    let seen = "";
    server.stdio[3].on("data", (chunk) => {
      seen += chunk;
      if (seen.includes("\n")) ok(seen.trim());
    });
    server.once("exit", (code) => fail(new Error(`Xvfb ended with ${code}`)));
  });
  return {
    display: `:${number}`,
    stop: () => stopProcess(server),
  };
}

export async function startSpotify() {
  const ids = { album: "2noRn2Aes5aoNVsU6iWThc", probe: "4uLU6hMCjMI75M1A2tKUQC" };
  const spotify = await startSpotifyFixture({
    embeds: {
      [`/embed/album/${ids.album}`]: "album_embed.json",
      [`/embed/track/${ids.probe}`]: "track_embed.json",
    },
    queries: { queryAlbumTracks: "album_tracks.json" },
  });
  const hosts = Object.fromEntries(
    ["open.spotify.com", "api-partner.spotify.com", "open.spotifycdn.com"].map((h) => [h, spotify.base]),
  );
  return { hosts, close: spotify.close };
}

// A data folder with the given settings and, unless `engine` is false, the
// stand-in download engine in place; the web view keeps its own storage
// inside it too, so nothing of a run reaches the user's profile.
export function dataFolder({ hosts, settings, engine = true }) {
  const data = mkdtempSync(join(tmpdir(), "sondrel-window-"));
  writeFileSync(join(data, "endpoints.json"), JSON.stringify(routedHosts(hosts)));
  if (engine) placeEngine(data);
  if (settings) writeFileSync(join(data, "settings.json"), JSON.stringify(settings));
  return { path: data, remove: () => rmSync(data, { recursive: true, force: true }) };
}

export function startApp({ display, data, open, binary = appBinary() }) {
  const env = {
    ...process.env,
    DISPLAY: display,
    SONDREL_DATA_DIR: data,
    SONDREL_DOWNLOAD_DIR: join(data, "Music"),
    XDG_DATA_HOME: join(data, "xdg-data"),
    XDG_CACHE_HOME: join(data, "xdg-cache"),
    XDG_CONFIG_HOME: join(data, "xdg-config"),
  };
  delete env.SONDREL_OPEN;
  if (open) env.SONDREL_OPEN = open;
  // Off the user's session bus: a Sondrel running there would take this
  // launch over instead of a window opening on the virtual display.
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const app = spawn(binary, [], { env, stdio: ["ignore", "ignore", "inherit"] });
  const ended = new Promise((ok) => app.once("exit", (code, signal) => ok({ code, signal })));
  return { app, ended };
}

// The screen's pixels, as raw RGB; ffmpeg would draw a pointer of its own
// into them even on a display that has none.
export function grabPixels(display) {
  const result = spawnSync(
    "ffmpeg",
    ["-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-video_size", `${screen.width}x${screen.height}`, "-i", display, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"],
    { maxBuffer: screen.width * screen.height * 3 + 1024 },
  );
  if (result.status !== 0) throw new Error(`ffmpeg could not grab ${display}`);
  return result.stdout;
}

// Waits until the window shows more than its background and has stopped
// changing (a busy machine may take a while to start the web view).
export async function settled(display, { atMostMs = 30000, everyMs = 1000 } = {}) {
  let previous = null;
  for (let waited = 0; waited < atMostMs; waited += everyMs) {
    await sleep(everyMs);
    const pixels = grabPixels(display);
    const drawn = pixels.some((value, i) => value !== pixels[i % 3]);
    if (drawn && previous?.equals(pixels)) return true;
    previous = pixels;
  }
  return false;
}

// The screen's top-left `size` (all of it by default) into a picture file.
export function grab(display, out, size = screen) {
  const result = spawnSync(
    "ffmpeg",
    ["-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size", `${size.width}x${size.height}`, "-i", display, "-frames:v", "1", out],
    { stdio: "inherit" },
  );
  if (result.status !== 0) throw new Error(`ffmpeg could not grab ${display}`);
}

// The app's children (the web view's helper processes), to check that they
// end with it.
export function childrenOf(pid) {
  const result = spawnSync("pgrep", ["-P", String(pid)], { encoding: "utf8" });
  return result.stdout.split("\n").filter(Boolean).map(Number);
}

export const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

export async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((ok) => child.once("exit", ok));
  child.kill("SIGTERM");
  await ended;
}
