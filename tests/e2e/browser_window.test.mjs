// The desktop app with a browser's application window in place of our web
// view (SONDREL_BROWSER), in Debian's Chromium under a virtual display: the
// browser is started on the bridge's address with its secret, a profile of
// its own, the window's size and the media policy; the page works in it;
// closing the window ends Sondrel, and Sondrel ending closes the window. The
// browser is started through a small wrapper that notes its arguments and
// its process id and opens a debugging port for the test.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startDesktopSession, waitFor } from "./desktop_session.mjs";
import { placeEngine } from "./fake_engine.mjs";
import { appEnv, binDir, routedHosts, startSpotifyFixture } from "./harness.mjs";

const root = join(import.meta.dirname, "..", "..");
const { chromium } = createRequire(join(root, "page", "package.json"))("playwright-core");
const albumId = "2noRn2Aes5aoNVsU6iWThc";
const albumLink = `https://open.spotify.com/album/${albumId}`;
const searchBox = "Paste a Spotify or Apple Music link, or search";

let session, spotify;

before(async () => {
  session = await startDesktopSession();
  spotify = await startSpotifyFixture({
    embeds: { [`/embed/album/${albumId}`]: "album_embed.json" },
    queries: { queryAlbumTracks: "album_tracks.json" },
  });
});

after(async () => {
  await spotify?.close();
  await session?.stop();
});

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Sondrel on a fresh data folder with `browser` (a shell script's body run
// with the browser's arguments) as its window's browser.
function startSondrel(browser, args = [], env = {}) {
  const work = mkdtempSync(join(tmpdir(), "sondrel-browser-window-"));
  const data = join(work, "data");
  const cache = join(work, "cache");
  placeEngine(data);
  writeFileSync(join(data, "endpoints.json"), JSON.stringify(routedHosts(
    Object.fromEntries(["open.spotify.com", "api-partner.spotify.com", "open.spotifycdn.com"].map((h) => [h, spotify.base])),
  )));
  const wrapper = join(work, "browser");
  writeFileSync(wrapper, `#!/bin/sh\n${browser}\n`);
  chmodSync(wrapper, 0o755);
  const child = spawn(join(binDir, "sondrel"), args, {
    env: { ...appEnv(data, { SONDREL_BROWSER: wrapper, XDG_CACHE_HOME: cache, TEST_WORK: work }), ...session.env, ...env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  // Sondrel closes its window when told to end; a browser left over by a
  // failed test is ended here all the same.
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    await exited;
    const pidFile = join(work, "pid");
    const pid = existsSync(pidFile) ? Number(readFileSync(pidFile, "utf8")) : 0;
    if (pid && alive(pid)) process.kill(pid, "SIGKILL");
    await waitFor(() => !pid || !alive(pid), "the browser's end", 30000);
    rmSync(work, { recursive: true, force: true });
  };
  return { child, work, profile: join(cache, "app.sondrel.Sondrel", "browser"), exited, stderr: () => stderr, stop };
}

// Chromium as the window, noting what it was started with.
const chromiumWindow = [
  'printf "%s\\n" "$@" >"$TEST_WORK/arguments"',
  'echo $$ >"$TEST_WORK/pid"',
  'exec /usr/bin/chromium --no-sandbox --disable-gpu --disable-background-networking --disable-component-update --remote-debugging-port=0 "$@"',
].join("\n");

// The browser's debugging port, once it is up.
async function debuggingPort(app) {
  const portFile = join(app.profile, "DevToolsActivePort");
  await waitFor(() => existsSync(portFile) && readFileSync(portFile, "utf8").includes("\n"), "the debugging port", 60000);
  return readFileSync(portFile, "utf8").split("\n")[0];
}

// The app window's page, reached over the browser's debugging port.
async function connect(app) {
  const port = await debuggingPort(app);
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  const page = await waitFor(
    () => browser.contexts().flatMap((context) => context.pages()).find((p) => p.url().includes("?window")),
    "the app window's page",
    60000,
  );
  return { browser, page };
}

describe("the browser window", () => {
  let app, window;

  before(async () => {
    app = startSondrel(chromiumWindow);
    window = await connect(app);
  });

  after(async () => {
    await window?.browser.close().catch(() => {});
    await app?.stop();
  });

  it("starts the browser in application mode on the bridge's address with a profile of its own", () => {
    const args = readFileSync(join(app.work, "arguments"), "utf8").trim().split("\n");
    const address = args.find((a) => a.startsWith("--app="))?.slice("--app=".length);
    assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/[^/]{16,}\/\?window&browser$/, "loopback address with the secret");
    assert.equal(window.page.url(), address);
    for (const expected of [
      `--user-data-dir=${app.profile}`,
      "--window-size=1200,820",
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection",
      "--autoplay-policy=no-user-gesture-required",
    ]) {
      assert.ok(args.includes(expected), `${expected} in ${args}`);
    }
  });

  it("opens the window at the app's size", async () => {
    const size = await window.page.evaluate(() => [window.outerWidth, window.outerHeight]);
    assert.deepEqual(size, [1200, 820]);
  });

  it("keeps the window from being made smaller than 900 × 600", async () => {
    const size = () => window.page.evaluate(() => [window.outerWidth, window.outerHeight]);
    await window.page.evaluate(() => window.resizeTo(700, 500));
    await waitFor(async () => String(await size()) === "900,600", "the window back at 900 × 600");
    await window.page.evaluate(() => window.resizeTo(1200, 820));
    await waitFor(async () => String(await size()) === "1200,820", "the window at 1200 × 820 again");
  });

  it("takes a link in the search box and opens it", async () => {
    const box = window.page.getByPlaceholder(searchBox);
    await box.fill(albumLink);
    await box.press("Enter");
    await window.page.getByRole("heading", { name: "Night Songs", level: 1 }).waitFor({ timeout: 30000 });
  });

  it("ends Sondrel when the window is closed", async () => {
    const pid = Number(readFileSync(join(app.work, "pid"), "utf8"));
    await window.page.close();
    const { code } = await app.exited;
    assert.equal(code, 0, app.stderr());
    await waitFor(() => !alive(pid), "the browser's end", 30000);
  });
});

describe("the browser window's lifetime", () => {
  it("is closed when Sondrel is told to end", async () => {
    const app = startSondrel(chromiumWindow);
    try {
      await debuggingPort(app);
      const pid = Number(readFileSync(join(app.work, "pid"), "utf8"));
      app.child.kill("SIGTERM");
      const { code } = await app.exited;
      assert.equal(code, 0, app.stderr());
      await waitFor(() => !alive(pid), "the browser's end", 30000);
    } finally {
      await app.stop();
    }
  });

  it("opens the link it was started with", async () => {
    const app = startSondrel(chromiumWindow, [albumLink]);
    try {
      const { browser, page } = await connect(app);
      await page.getByRole("heading", { name: "Night Songs", level: 1 }).waitFor({ timeout: 30000 });
      assert.equal(await page.getByPlaceholder(searchBox).inputValue(), albumLink);
      await browser.close();
    } finally {
      await app.stop();
    }
  });

  it("ends Sondrel with the browser's reason when the browser cannot open", async () => {
    const app = startSondrel('echo "[0:0] starting" >&2\necho "Missing X server or \\$DISPLAY" >&2\nexit 3');
    try {
      const { code } = await app.exited;
      assert.equal(code, 1);
      assert.match(
        app.stderr(),
        /error while running Sondrel: the browser window ended with status 3: Missing X server or \$DISPLAY/,
      );
    } finally {
      await app.stop();
    }
  });

  it("says so when no browser is to be found", async () => {
    const app = startSondrel("", [], { SONDREL_BROWSER: "/nowhere/chromium", PATH: "/nowhere" });
    try {
      const { code } = await app.exited;
      assert.equal(code, 1);
      assert.match(app.stderr(), /error while running Sondrel: no Microsoft Edge, Google Chrome or Chromium found/);
    } finally {
      await app.stop();
    }
  });
});
