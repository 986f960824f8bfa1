// The installed tree, as a user gets it from `make install`: its layout, the
// desktop entry and metainfo as the desktop's validators see them, the
// programs run from elsewhere than the build, the desktop app as one
// instance per session, one core per data folder, and uninstall.

import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import {
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readlinkSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";
import { startDesktopSession, waitFor } from "./desktop_session.mjs";
import { placeEngine } from "./fake_engine.mjs";
import { binDir, routedHosts, startSpotifyFixture } from "./harness.mjs";

const run = promisify(execFile);
const root = join(import.meta.dirname, "..", "..");
const buildDir = dirname(binDir);
const appId = "app.sondrel.Sondrel";
const albumId = "2noRn2Aes5aoNVsU6iWThc";
const albumLink = `https://open.spotify.com/album/${albumId}`;

let prefix;
const installed = (path) => join(prefix, path);

before(async () => {
  prefix = mkdtempSync(join(tmpdir(), "sondrel-prefix-"));
  await run("cmake", ["--install", buildDir, "--prefix", prefix]);
});
after(() => rmSync(prefix, { recursive: true, force: true }));

function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString(), "PNG", `${file} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

function desktopEntry(file) {
  const entry = {};
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const at = line.indexOf("=");
    if (at > 0) entry[line.slice(0, at)] = line.slice(at + 1);
  }
  return entry;
}

// A program's output and status, never throwing on a failed status.
function outcome(file, args, options = {}) {
  return new Promise((resolve) => {
    execFile(file, args, { timeout: 30000, ...options }, (error, stdout, stderr) =>
      resolve({ code: error ? (error.code ?? error.signal) : 0, stdout, stderr }),
    );
  });
}

describe("the installed tree", () => {
  it("holds the programs in lib/sondrel, a relative link in bin and the desktop files", () => {
    for (const name of ["sondrel", "sondrel-server", "sondrel-cli"]) {
      assert.ok(statSync(installed(`lib/sondrel/${name}`)).mode & 0o111, `${name} runs`);
    }
    assert.ok(lstatSync(installed("bin/sondrel")).isSymbolicLink());
    assert.equal(readlinkSync(installed("bin/sondrel")), "../lib/sondrel/sondrel");
    for (const path of [
      `share/applications/${appId}.desktop`,
      `share/metainfo/${appId}.metainfo.xml`,
      `share/icons/hicolor/scalable/apps/${appId}.svg`,
      "share/man/man1/sondrel.1",
    ]) {
      assert.ok(existsSync(installed(path)), path);
    }
  });

  it("carries the licence and the build's third-party notices in the program folder", () => {
    assert.equal(readFileSync(installed("lib/sondrel/LICENSE"), "utf8"), readFileSync(join(root, "LICENSE"), "utf8"));
    assert.equal(
      readFileSync(installed("lib/sondrel/THIRD-PARTY-NOTICES.txt"), "utf8"),
      readFileSync(join(binDir, "THIRD-PARTY-NOTICES.txt"), "utf8"),
    );
  });

  it("has bitmap icons rendered from the drawing at every size", async () => {
    const folders = readdirSync(installed("share/icons/hicolor")).filter((name) =>
      /^\d+x\d+$/.test(name),
    );
    assert.ok(folders.length >= 6, `sizes: ${folders}`);
    for (const folder of folders) {
      const size = Number(folder.split("x")[0]);
      const file = installed(`share/icons/hicolor/${folder}/apps/${appId}.png`);
      assert.deepEqual(pngSize(file), [size, size], file);
    }
    // Drawn, not blank: the accent square with rounded corners and the
    // black arrow down its middle.
    const { stdout } = await run(
      "ffmpeg",
      ["-loglevel", "error", "-i", installed(`share/icons/hicolor/256x256/apps/${appId}.png`),
        "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
      { encoding: "buffer" },
    );
    const pixel = (x, y) => [...stdout.subarray((y * 256 + x) * 4, (y * 256 + x) * 4 + 4)];
    assert.deepEqual(pixel(128, 3), [0xc9, 0xf2, 0x4d, 255], "accent");
    assert.equal(pixel(0, 0)[3], 0, "rounded corner");
    assert.deepEqual(pixel(128, 100), [0, 0, 0, 255], "arrow");
  });

  it("passes the desktop's validators", async () => {
    await run("desktop-file-validate", [installed(`share/applications/${appId}.desktop`)]);
    await run("appstreamcli", ["validate", "--no-net", installed(`share/metainfo/${appId}.metainfo.xml`)]);
  });

  it("names the application by one id and starts the installed link", async () => {
    const entry = desktopEntry(installed(`share/applications/${appId}.desktop`));
    assert.equal(entry.Icon, appId);
    assert.equal(entry.StartupWMClass, appId);
    assert.equal(entry.Exec, `${installed("bin/sondrel")} %u`);
    const metainfo = readFileSync(installed(`share/metainfo/${appId}.metainfo.xml`), "utf8");
    assert.match(metainfo, new RegExp(`<id>${appId.replaceAll(".", "\\.")}</id>`));
    assert.match(metainfo, new RegExp(`<launchable type="desktop-id">${appId}\\.desktop<`));
    // The newest release named is the version the programs report.
    const { stdout } = await run(installed("bin/sondrel"), ["--version"]);
    const newest = metainfo.match(/<release version="([^"]+)"/)[1];
    assert.equal(newest, stdout.trim());
  });
});

describe("the installed headless programs, run from another folder", () => {
  const elsewhere = { cwd: "/" };

  it("sondrel-cli reports its version", async () => {
    const { stdout } = await run(installed("lib/sondrel/sondrel-cli"), ["--version"], elsewhere);
    assert.match(stdout.trim(), /^\d+\.\d+\.\d+$/);
  });

  it("sondrel-server serves the embedded page and answers its commands", async () => {
    const data = mkdtempSync(join(tmpdir(), "sondrel-data-"));
    const server = spawn(installed("lib/sondrel/sondrel-server"), [], {
      ...elsewhere,
      env: { ...process.env, SONDREL_DATA_DIR: data },
      stdio: ["ignore", "pipe", "inherit"],
    });
    try {
      const url = await new Promise((resolve, reject) => {
        server.stdout.once("data", (chunk) => resolve(String(chunk).split("\n")[0].trim()));
        server.once("exit", (code) => reject(new Error(`sondrel-server ended with ${code}`)));
      });
      const page = await fetch(url);
      assert.equal(page.status, 200);
      assert.match(await page.text(), /<html/i);
      const version = await fetch(new URL("ipc/app_version", url), { method: "POST", body: "{}" });
      assert.match(await version.json(), /^\d+\.\d+\.\d+$/);
      // The About view's text comes from beside the installed program.
      const notices = await fetch(new URL("ipc/third_party_notices", url), { method: "POST", body: "{}" });
      assert.equal(await notices.json(), readFileSync(installed("lib/sondrel/THIRD-PARTY-NOTICES.txt"), "utf8"));
    } finally {
      server.kill("SIGTERM");
      await new Promise((resolve) => server.once("exit", resolve));
      rmSync(data, { recursive: true, force: true });
    }
  });
});

describe("the installed desktop app", () => {
  let session, spotify, data, firstPid;

  const launch = (args) =>
    spawn(installed("bin/sondrel"), args, {
      cwd: "/",
      env: { ...session.env, SONDREL_DATA_DIR: data },
      stdio: ["ignore", "ignore", "pipe"],
    });
  const finished = (child) =>
    new Promise((resolve) => {
      let stderr = "";
      child.stderr.on("data", (chunk) => (stderr += chunk));
      child.once("exit", (code) => resolve({ code, stderr }));
    });
  const alive = (pid) => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  const windows = async () => {
    const found = await session.windows("Sondrel");
    return found.length ? found : false;
  };
  const lockHolder = () => readFileSync(join(data, "sondrel.lock"), "utf8");

  before(async () => {
    session = await startDesktopSession();
    spotify = await startSpotifyFixture({
      embeds: { [`/embed/album/${albumId}`]: "album_embed.json" },
      queries: { queryAlbumTracks: "album_tracks.json" },
    });
    data = mkdtempSync(join(tmpdir(), "sondrel-desktop-"));
    const hosts = Object.fromEntries(
      ["open.spotify.com", "api-partner.spotify.com", "open.spotifycdn.com"].map((host) => [
        host,
        spotify.base,
      ]),
    );
    writeFileSync(join(data, "endpoints.json"), JSON.stringify(routedHosts(hosts)));
    // The window makes sure of the engine at start; it is there already.
    placeEngine(data);
  });

  after(async () => {
    if (firstPid && alive(firstPid)) {
      process.kill(firstPid, "SIGTERM");
      await waitFor(() => !alive(firstPid), "the app to end");
    }
    await spotify?.close();
    await session?.stop();
    rmSync(data, { recursive: true, force: true });
  });

  it("opens its window from the desktop entry, under the application's id", async () => {
    // gio ends once it has started the app, which must not hold its output.
    const gio = spawn("gio", ["launch", installed(`share/applications/${appId}.desktop`)], {
      cwd: "/",
      env: { ...session.env, SONDREL_DATA_DIR: data },
      stdio: "ignore",
    });
    assert.equal(await new Promise((resolve) => gio.once("exit", resolve)), 0);
    await waitFor(() => session.busNameOwned(appId), "the application's bus name");
    const [window] = await waitFor(windows, "the window");
    assert.deepEqual(await session.windowClass(window), [appId, appId]);
    firstPid = Number(lockHolder().match(/^(\d+) sondrel\n$/)[1]);
    await session.screenshot(join(buildDir, "installed-window.png"));
  });

  it("hands a later launch's link to the running window, which opens it", async () => {
    const started = Date.now();
    const second = await finished(launch([albumLink]));
    const tookMs = Date.now() - started;
    assert.equal(second.code, 0, second.stderr);
    assert.ok(alive(firstPid), "the first instance runs on");
    console.log(`# a second launch ended after ${tookMs} ms`);
    await waitFor(
      () => spotify.requests.includes(`/embed/album/${albumId}`),
      "the running core to open the album",
    );
    assert.equal((await windows()).length, 1);
    // Give the page a moment to paint the album's title for people to look at.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await session.screenshot(join(buildDir, "installed-window-handed-link.png"));
  });

  for (const [program, args] of [
    ["sondrel-server", []],
    ["sondrel-cli", ["get", albumLink]],
  ]) {
    const name = [program, ...args.slice(0, 1)].join(" ");
    it(`keeps ${name} off the data folder the window uses`, async () => {
      const refused = await outcome(installed(`lib/sondrel/${program}`), args, {
        env: { ...session.env, SONDREL_DATA_DIR: data },
      });
      assert.equal(refused.code, 1);
      assert.match(
        refused.stderr.trim(),
        new RegExp(
          `^(error while running Sondrel: )?Sondrel is already running with the data folder ` +
            `${data} \\(sondrel, process ${firstPid}\\)$`,
        ),
      );
    });
  }

  it("refuses to start a window on a data folder a headless core uses", async () => {
    process.kill(firstPid, "SIGTERM");
    await waitFor(() => !alive(firstPid), "the app to end");
    const server = spawn(installed("lib/sondrel/sondrel-server"), [], {
      env: { ...session.env, SONDREL_DATA_DIR: data },
      stdio: ["ignore", "pipe", "ignore"],
    });
    const serverExit = new Promise((resolve) => server.once("exit", resolve));
    try {
      await new Promise((resolve) => server.stdout.once("data", resolve));
      const refused = launch([]);
      const ended = finished(refused);
      // For a start from the menu, the reason shows in a dialog too.
      await waitFor(windows, "the refusal dialog");
      refused.kill("SIGTERM");
      const { stderr } = await ended;
      // GTK may warn first (the accessibility bus); the refusal is the last line.
      assert.equal(
        stderr.trim().split("\n").at(-1),
        `error while running Sondrel: Sondrel is already running with the data folder ${data} ` +
          `(sondrel-server, process ${server.pid})`,
      );
      assert.equal(lockHolder(), `${server.pid} sondrel-server\n`);
    } finally {
      server.kill("SIGTERM");
      await serverExit;
    }
  });
});

describe("uninstall", () => {
  it("removes everything the install laid out", async () => {
    // What an interrupted update leaves beside the program folder goes too.
    mkdirSync(installed("lib/sondrel.old"));
    writeFileSync(installed("lib/sondrel.old/sondrel"), "");
    await run("cmake", [`-DPREFIX=${prefix}`, "-P", join(root, "cmake", "uninstall.cmake")]);
    const left = (await run("find", [prefix, "-not", "-type", "d"])).stdout.trim();
    assert.equal(left, "");
  });
});
