// The desktop app's self-test: the real window under a virtual display, run
// by SONDREL_SELFTEST against fixture services and the stand-in engine, one
// start per scenario, each report read field by field.

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { ids, link, longAlbumSong, musicAnswer, startCatalogue } from "./catalogue_fixture.mjs";
import { startDesktopSession, waitFor } from "./desktop_session.mjs";
import { placeEngine } from "./fake_engine.mjs";
import { appEnv, binDir, routedHosts } from "./harness.mjs";
import { makeTone } from "./tone.mjs";

const firstTrackId = "1AAAAAAAAAAAAAAAAAAAA1";
const givenAddress = "https://www.youtube.com/watch?v=given000001";
const longAlbumTitle = "A Very Long Record Indeed";

// A tone in each container the decoder reads, and a file that is none.
const sources = [
  { name: "tone.m4a", seconds: 3, args: ["-c:a", "aac", "-b:a", "128k"] },
  { name: "tone.webm", seconds: 2.5, args: ["-c:a", "libopus", "-b:a", "96k"] },
  { name: "tone.mp3", seconds: 4, args: ["-ar", "48000", "-c:a", "libmp3lame", "-b:a", "192k"] },
  { name: "tone.flac", seconds: 1.5, args: ["-ac", "1", "-c:a", "flac"] },
  { name: "tone.wav", seconds: 2, args: ["-ar", "22050", "-c:a", "pcm_s16le"] },
  { name: "long.m4a", seconds: 40, args: ["-c:a", "aac", "-b:a", "96k"] },
];


// The tags ffprobe reads from a file, with lower-case names.
function tagsOf(path) {
  const probe = JSON.parse(
    execFileSync("ffprobe", ["-loglevel", "error", "-show_format", "-of", "json", path]).toString(),
  );
  return Object.fromEntries(Object.entries(probe.format.tags ?? {}).map(([k, v]) => [k.toLowerCase(), v]));
}

describe("the self-test of the desktop app", () => {
  let session, catalogue, updates, work, data, music;
  const file = (name) => join(work, name);

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "sondrel-selftest-"));
    data = join(work, "data");
    music = join(data, "Music");
    mkdirSync(join(music, "Night Songs"), { recursive: true });
    for (const { name, seconds, args } of sources) makeTone(file(name), seconds, ["-ac", "2", ...args]);
    writeFileSync(file("corrupt.m4a"), "ftyp but nothing that decodes".repeat(20));
    catalogue = await startCatalogue({
      musicSearch: (query) =>
        musicAnswer([1, 2, 3].map(longAlbumSong).filter((song) => query.includes(song.title))),
    });
    // A build folder does not update itself; were it to ask, the manifest
    // offers an older version.
    updates = createServer((request, response) => {
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify({ version: "0.0.1", notes: "", platforms: {} }));
    });
    await new Promise((resolve) => updates.listen(0, "127.0.0.1", resolve));
    const updatesBase = `http://127.0.0.1:${updates.address().port}`;
    writeFileSync(
      join(data, "endpoints.json"),
      JSON.stringify(routedHosts({ ...catalogue.hosts, "sondrel.app": updatesBase })),
    );
    placeEngine(data, { conf: `source=${file("tone.m4a")}\n` });
    // The album's first track is in the library already.
    const saved = join(music, "Night Songs", "01 First Light.m4a");
    writeFileSync(saved, readFileSync(file("tone.m4a")));
    writeFileSync(
      join(data, "queue.json"),
      JSON.stringify({ batches: [], items: [], library: { [firstTrackId]: saved }, folders: {} }),
    );
    session = await startDesktopSession();
  });

  after(async () => {
    await session?.stop();
    await catalogue?.close();
    updates?.closeAllConnections();
    await new Promise((resolve) => (updates ? updates.close(resolve) : resolve()));
    rmSync(work, { recursive: true, force: true });
  });

  // Starts the app with `env`; answers the report once it is written, or
  // null once `settled()` holds when no report is awaited. Ends the app
  // either way.
  async function runApp(env, { report, settled, timeoutMs = 60000 }) {
    const child = spawn(join(binDir, "sondrel"), [], {
      env: { ...appEnv(data, session.env), ...env },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    const ended = new Promise((resolve) => child.once("exit", resolve));
    try {
      await waitFor(
        async () => {
          if (child.exitCode !== null) throw new Error(`sondrel ended: ${errors}`);
          return report ? existsSync(report) : settled();
        },
        report ? `the report ${report}` : "the app to settle",
        timeoutMs,
      );
      return report ? JSON.parse(readFileSync(report, "utf8")) : null;
    } finally {
      if (child.exitCode === null) child.kill("SIGTERM");
      await ended;
    }
  }

  let runs = 0;
  async function selfTest(request, env = {}) {
    runs += 1;
    const out = file(`report-${runs}.json`);
    const requestFile = file(`request-${runs}.json`);
    writeFileSync(requestFile, JSON.stringify({ ...request, out }));
    const report = await runApp({ ...env, SONDREL_SELFTEST: requestFile }, { report: out });
    assert.equal(readFileSync(out, "utf8"), JSON.stringify(report, null, 2), "two-space indentation");
    return report;
  }

  const asked = (path) => catalogue.requests.some((request) => request.path === path);

  it("decodes each file, encodes one with the fixed tags and answers an unknown scenario", async () => {
    const decode = [...sources.slice(0, 5).map(({ name }) => file(name)), file("corrupt.m4a")];
    const dest = file("encoded.flac");
    const report = await selfTest({ decode, encode: { source: file("tone.m4a"), dest }, run: "bogus" });

    assert.match(report.userAgent, /AppleWebKit/);
    for (const { name, seconds, args } of sources.slice(0, 5)) {
      const entry = report[file(name)];
      assert.equal(entry.ok, true, `${name}: ${entry.error}`);
      assert.ok(Math.abs(entry.seconds - seconds) <= 0.1, `${name} lasts ${entry.seconds} s`);
      assert.equal(entry.seconds, Math.round(entry.seconds * 10) / 10);
      assert.equal(entry.channels, args.includes("-ac") ? 1 : 2, name);
      assert.equal(entry.rate, 44100, name);
      assert.ok(Number.isInteger(entry.ms) && entry.ms >= 0, name);
    }
    const corrupt = report[file("corrupt.m4a")];
    assert.equal(corrupt.ok, false);
    assert.ok(corrupt.error.length > 0);

    assert.equal(report.encode.ok, true, report.encode.error);
    assert.equal(report.encode.ext, "flac");
    assert.equal(report.encode.bytes, statSync(dest).size);
    assert.ok(Number.isInteger(report.encode.ms));
    assert.equal(readFileSync(dest).subarray(0, 4).toString(), "fLaC");
    const tags = tagsOf(dest);
    assert.equal(tags.title, "Self test");
    assert.equal(tags.artist, "Sondrel");
    assert.equal(tags.album, "Formats");
    assert.equal(tags.track, "3");
    assert.equal(tags.tracktotal ?? tags.totaltracks, "12");
    assert.equal(tags.date ?? tags.year, "2026");

    assert.deepEqual(report.scenario, { ok: false, error: "unknown scenario bogus" });
  });

  const scenarios = [
    {
      run: () => `open:${link("album", ids.longAlbum)}`,
      check: (result) => {
        assert.equal(result.kind, "album");
        assert.equal(result.title, longAlbumTitle);
        assert.ok(result.tracks > 0);
        assert.ok(Number.isInteger(result.ms));
      },
    },
    {
      run: () => `open2:${link("album", ids.shortAlbum)}|https://example.com/not-music`,
      check: (result) => {
        assert.deepEqual(
          result.map((entry) => entry.title),
          // The dispatcher's error carries the strings table's key.
          ["Night Songs", "FAIL unsupported"],
        );
        for (const entry of result) assert.ok(Number.isInteger(entry.ms));
      },
    },
    {
      run: () => `match:${link("album", ids.longAlbum)}|0`,
      check: (result) => {
        assert.deepEqual(
          result.map((entry) => entry.title),
          [1, 2, 3].map((n) => longAlbumSong(n).title),
        );
        for (const entry of result) {
          assert.equal(entry.ok, true, entry.url);
          assert.equal(typeof entry.by, "string");
          assert.match(entry.url, /vid0000000/);
          assert.ok(Number.isInteger(entry.ms));
        }
      },
    },
    {
      run: () => `download:${link("album", ids.shortAlbum)}|1|${givenAddress}`,
      before: () => catalogue.requests.splice(0),
      check: (result) => {
        assert.equal(result.items.length, 1);
        const [item] = result.items;
        assert.equal(item.title, "First Light");
        assert.equal(item.state, "done", item.error);
        assert.equal(item.matchedBy, "given");
        assert.equal(item.source, givenAddress);
        assert.equal(item.album, "Night Songs");
        assert.equal(item.number, 1);
        assert.ok(existsSync(item.path), item.path);
        assert.equal(result.batches, 1);
        assert.equal(result.source, `album:${ids.shortAlbum}`);
        assert.ok(result.folder.startsWith(music));
        assert.equal(result.tools.version, "2026.11.01");
        assert.ok(!asked("/youtubei/v1/search"), "no search ran");
        const engineArgs = readFileSync(join(data, "tools", "yt-dlp.args"), "utf8");
        assert.ok(engineArgs.includes(givenAddress), "the library's track was downloaded again");
      },
    },
    {
      run: () => `play:${file("long.m4a")}`,
      check: (result) => {
        assert.equal(result.error, null);
        assert.equal(result.playing, true);
        assert.ok(result.timeAfter2s > 1, `position ${result.timeAfter2s}`);
        assert.ok(Math.abs(result.duration - 40) < 0.5, `duration ${result.duration}`);
        assert.ok(result.afterSeek >= 30 && result.afterSeek < 32.5, `after the seek ${result.afterSeek}`);
      },
    },
    {
      // The album's first track plays from the library.
      run: () => `playlink:${link("album", ids.shortAlbum)}`,
      check: (result) => {
        assert.equal(result.title, "First Light");
        assert.equal(result.error, null);
        assert.equal(result.playing, true);
        assert.equal(result.preview, false);
        assert.ok(Number.isInteger(result.startedAfter), `started after ${result.startedAfter}`);
      },
    },
    {
      run: () => `reveal:${join(work, "Revealed")}`,
      check: (result) => {
        assert.ok(statSync(join(work, "Revealed")).isDirectory(), "the folder was made");
        // Without a file manager on the test machine the folder cannot open.
        for (const notice of result.notices) assert.match(notice, /^Couldn’t open the folder: /);
      },
    },
    {
      run: () => `fetch:${catalogue.base}/embed/album/${ids.shortAlbum}`,
      check: async (result) => {
        const page = await (await fetch(`${catalogue.base}/embed/album/${ids.shortAlbum}`)).text();
        assert.equal(result.length, 1);
        const [probe] = result;
        assert.equal(probe.headers, '{"Accept":"text/html"}');
        assert.equal(probe.status, 200);
        assert.equal(probe.bytes, page.length);
        assert.ok(Number.isInteger(probe.headersMs) && Number.isInteger(probe.bodyMs));
      },
    },
    {
      run: () => "update:check",
      check: (result) => {
        assert.equal(result.available, false);
        assert.ok(Number.isInteger(result.ms));
      },
    },
    {
      run: () => "theme:light",
      check: (result) => assert.deepEqual(result, { ok: true, now: "light" }),
    },
  ];

  for (const scenario of scenarios) {
    it(`runs the ${scenario.run.toString().match(/[`"](\w+)/)[1]} scenario`, async () => {
      scenario.before?.();
      const run = scenario.run();
      const report = await selfTest({ run });
      assert.deepEqual(Object.keys(report), ["userAgent", "scenario"]);
      await scenario.check(report.scenario);
    });
  }

  it("reports the user agent alone for a request with only a report file, and draws nothing", async () => {
    // The shell would open this link as soon as it is drawn.
    const report = await selfTest({}, { SONDREL_OPEN: link("album", ids.wholeAlbum) });
    assert.deepEqual(Object.keys(report), ["userAgent"]);
    assert.ok(!asked(`/embed/album/${ids.wholeAlbum}`), "the shell was not started");
  });

  it("starts as usual without SONDREL_SELFTEST and writes no report", async () => {
    const reports = () => readdirSync(work).filter((name) => name.startsWith("report-"));
    const before = reports();
    await runApp(
      { SONDREL_OPEN: link("album", ids.wholeAlbum) },
      { settled: () => asked(`/embed/album/${ids.wholeAlbum}`) },
    );
    assert.deepEqual(reports(), before);
  });
});
