// sondrel-cli.exe under Wine against the fixture services on this machine:
// it fetches the engine (yt-dlp.exe, checked against SHA2-256SUMS) and the
// script runtime (qjs-windows-x86_64.exe, saved as qjs.exe, checked against
// its published digest), downloads an album into <music>\<album>\ with tags,
// lyrics and a playlist, and keeps Windows paths in the queue. Killing it
// mid-download ends the engine and the engine's helper (the job object); a
// rerun then leaves each track once. Run by scripts/windows-test, which sets
// up Wine and SONDREL_WINDOWS_BUILD.

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { albumPage, albumPath, albumTitle, albumUrl, artist, titles } from "../apple_album_fixture.mjs";
import { musicAnswer } from "../catalogue_fixture.mjs";
import { startGitHubFixture } from "../github_fixture.mjs";
import { routedHosts } from "../harness.mjs";

const build = process.env.SONDREL_WINDOWS_BUILD;
const cli = join(build, "bin", "sondrel-cli.exe");
// One stand-in plays both the engine and the script runtime (by file name).
const standIn = readFileSync(join(build, "tests", "fake_engine.exe"));
const lyrics = "[00:00.20] night\n[00:00.60] drive";

// Wine shows the machine's root as drive Z:.
const windowsPath = (path) => `Z:${path.replaceAll("/", "\\")}`;

// The album page, the video-site search (one match per title) and the lyrics.
async function startServices() {
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let body = "";
    for await (const chunk of request) body += chunk;
    const send = (type, text) => {
      response.writeHead(200, { "content-type": type });
      response.end(text);
    };
    if (url.pathname === albumPath) return send("text/html", albumPage());
    if (url.pathname === "/youtubei/v1/search") {
      const query = JSON.parse(body || "{}").query ?? "";
      const songs = titles
        .filter((title) => query.includes(title))
        .map((title) => ({ title, artist, album: albumTitle, length: "0:01" }));
      return send("application/json", JSON.stringify(musicAnswer(songs)));
    }
    if (url.pathname === "/api/get")
      return send("application/json", JSON.stringify({ syncedLyrics: lyrics, plainLyrics: "night drive" }));
    response.writeHead(404, { "content-type": "text/plain" });
    response.end("no fixture");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const hosts = Object.fromEntries(
    ["music.apple.com", "music.youtube.com", "www.youtube.com", "lrclib.net"].map((host) => [host, base]),
  );
  return { hosts, close: () => new Promise((resolve) => server.close(resolve)) };
}

let services;
let github;
before(async () => {
  services = await startServices();
  github = await startGitHubFixture({
    engine: standIn,
    engineAsset: "yt-dlp.exe",
    runtime: standIn,
    runtimeAsset: "qjs-windows-x86_64.exe",
  });
});
after(async () => {
  await github?.close();
  await services?.close();
});

// A fresh data folder routed to the fixtures, with the tone the engine hands out.
function dataFolder() {
  const data = mkdtempSync(join(tmpdir(), "sondrel-windows-"));
  writeFileSync(join(data, "endpoints.json"), JSON.stringify(routedHosts({ ...services.hosts, ...github.hosts })));
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
    "-c:a", "aac", "-b:a", "64k", join(data, "tone.m4a")]);
  return data;
}

function engineConf(data, lines) {
  execFileSync("mkdir", ["-p", join(data, "tools")]);
  writeFileSync(join(data, "tools", "yt-dlp.exe.conf"), [`source=${windowsPath(join(data, "tone.m4a"))}`, ...lines].join("\n"));
}

function startCli(data) {
  const child = spawn("wine", [cli, "get", albumUrl, "--format", "mp3"], {
    env: {
      ...process.env,
      SONDREL_DATA_DIR: windowsPath(data),
      SONDREL_DOWNLOAD_DIR: windowsPath(join(data, "Music")),
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (chunk) => (stdout += chunk));
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal, stdout, stderr })));
  return { child, ended };
}

async function waitFor(check, what, limitMs = 120_000) {
  const until = Date.now() + limitMs;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

const albumFolder = (data) => join(data, "Music", readdirSync(join(data, "Music"))[0]);

function assertAlbumSaved(data) {
  const folder = albumFolder(data);
  const names = readdirSync(folder).sort();
  const songs = names.filter((name) => name.endsWith(".mp3"));
  assert.equal(songs.length, 3, names.join(", "));
  titles.forEach((title, i) => {
    const song = songs.find((name) => name.includes(`${artist} - ${title}`));
    assert.ok(song?.startsWith(String(i + 1).padStart(2, "0")), `${title} in ${names.join(", ")}`);
    const bytes = readFileSync(join(folder, song));
    assert.equal(bytes.subarray(0, 3).toString(), "ID3", song);
    const tag = bytes.subarray(0, 4096).toString("latin1");
    for (const frame of ["TIT2", "TPE1", "TALB"]) assert.ok(tag.includes(frame), `${song} has ${frame}`);
    assert.ok(bytes.includes(Buffer.from(title, "utf16le")) || bytes.includes(Buffer.from(title)), `${song} names its title`);
    const lrc = readFileSync(join(folder, song.replace(/\.mp3$/, ".lrc")), "utf8");
    assert.ok(lrc.includes(`[ti:${title}]`) && lrc.trim().endsWith(lyrics), lrc);
  });
  assert.equal(names.filter((name) => name.endsWith(".m3u8")).length, 1, names.join(", "));

  const queue = JSON.parse(readFileSync(join(data, "queue.json"), "utf8"));
  const items = queue.items ?? queue;
  assert.equal(items.length, 3);
  for (const item of items) {
    assert.equal(item.state, "done");
    assert.match(item.path, /^Z:\\.*\\[^\\/]+\.mp3$/, item.path);
    assert.ok(existsSync(join(folder, item.path.split("\\").at(-1))), item.path);
  }
  return songs;
}

describe("sondrel-cli.exe get under Wine", () => {
  it("fetches and checks the engine and runtime, then saves the album with Windows paths", async () => {
    const data = dataFolder();
    try {
      engineConf(data, []);
      const { code, stdout, stderr } = await startCli(data).ended;
      assert.equal(code, 0, `${stdout}\n${stderr}`);
      for (const name of ["yt-dlp.exe", "qjs.exe"])
        assert.deepEqual(readFileSync(join(data, "tools", name)), standIn, name);
      assert.ok(github.requests.includes("/yt-dlp/yt-dlp/releases/download/2026.11.01/SHA2-256SUMS"));
      assertAlbumSaved(data);
      // The engine was handed Windows paths: its output template and the runtime.
      const args = readFileSync(join(data, "tools", "yt-dlp.exe.args"), "utf8").split("\n");
      const template = args[args.indexOf("-o") + 1];
      assert.match(template, /^Z:\\/, template);
      assert.ok(args.includes(`quickjs:${windowsPath(join(data, "tools", "qjs.exe"))}`), args.join(" "));
    } finally {
      rmSync(data, { recursive: true, force: true });
    }
  });

  it("ends the engine and its helper when killed, and a rerun saves each track once", async () => {
    const data = dataFolder();
    try {
      engineConf(data, ["hang=1"]);
      const run = startCli(data);
      const beats = [join(data, "tools", "yt-dlp.exe.beat"), join(data, "tools", "yt-dlp.exe.helper.exe.beat")];
      await waitFor(() => beats.every((beat) => existsSync(beat)), "the engine and its helper to run");
      run.child.kill("SIGKILL");
      await run.ended;
      // Both stop beating: their files stay the same size for two seconds.
      const sizes = () => beats.map((beat) => statSync(beat).size).join(" ");
      let last = sizes();
      let steadySince = Date.now();
      await waitFor(() => {
        const now = sizes();
        if (now !== last) [last, steadySince] = [now, Date.now()];
        return Date.now() - steadySince > 2000;
      }, "the engine and its helper to end", 60_000);

      engineConf(data, []);
      const { code, stdout, stderr } = await startCli(data).ended;
      assert.equal(code, 0, `${stdout}\n${stderr}`);
      const songs = assertAlbumSaved(data);
      assert.equal(new Set(songs.map((name) => name.replace(/ \(\d+\)\.mp3$/, ".mp3"))).size, 3, songs.join(", "));
    } finally {
      rmSync(data, { recursive: true, force: true });
    }
  });
});
