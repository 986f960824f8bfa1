// Times the browse views in Chromium against sondrel-server with the browse
// tests' made-up catalogue:
//  1. the first render of an album page of 250 rows: from the core's answer
//     arriving in the page to the rows in the document, and to the next frame;
//  2. the main thread's busy share while eight downloads report progress four
//     times a second, against the same page standing idle.
//   node bench/browse_views.mjs [runs]      (SONDREL_BIN_DIR as for the tests)

import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ids, link, longAlbumSong, musicAnswer, spotifyImages, startCatalogue } from "../tests/e2e/catalogue_fixture.mjs";
import { placeEngine } from "../tests/e2e/fake_engine.mjs";
import { launchBrowser, startApp } from "../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 7);
const placeholder = "Paste a Spotify or Apple Music link, or search";
const downloads = 8;
const windowSeconds = 6;

// An engine that reports one more percent every quarter second for 20
// seconds, then hands out the file.
const progressEngine = (audio) => `#!/bin/sh
if [ "$1" = "--version" ]; then echo 2026.11.01; exit 0; fi
template=""
while [ $# -gt 0 ]; do [ "$1" = "-o" ] && { template="$2"; shift; }; shift; done
i=1
while [ $i -le 80 ]; do echo "SONDREL  $i.0% 1.00MiB/s"; sleep 0.25; i=$((i+1)); done
dest=$(printf '%s' "$template" | sed "s/%(ext)s/m4a/")
mkdir -p "$(dirname "$dest")"
cp "${audio}" "$dest"
echo "SONDREL 100.0% NA"
echo "SONDRELFILE $dest"
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// Covers on Spotify's image host are answered here with one picture; nothing
// else may leave the machine.
async function openPage(browser, app, text, cover) {
  const page = await browser.context.newPage();
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) =>
    cover && route.request().url().startsWith(spotifyImages)
      ? route.fulfill({ body: cover, contentType: "image/png" })
      : route.abort(),
  );
  await page.setViewportSize({ width: 1200, height: 820 });
  await page.goto(app.url);
  const box = page.getByPlaceholder(placeholder);
  await box.waitFor();
  await page.waitForLoadState("networkidle");
  await box.fill(text);
  return { page, box };
}

// Milliseconds from the open answer's last byte in the page to the first
// screens of rows in the document, to the frame showing them, and to all 250
// rows in the document.
async function firstRender(browser, app, cover) {
  const { page, box } = await openPage(browser, app, link("album", ids.wholeAlbum), cover);
  const timing = page.evaluate(
    () =>
      new Promise((resolve) => {
        const since = () =>
          performance.now() -
          performance.getEntriesByType("resource").find((entry) => entry.name.endsWith("/ipc/open_link")).responseEnd;
        const seen = {};
        new MutationObserver((_, observer) => {
          const count = document.querySelectorAll(".track-row").length;
          if (count > 0 && seen.first === undefined) {
            seen.first = since();
            requestAnimationFrame(() => requestAnimationFrame(() => (seen.frame = since())));
          }
          if (count >= 250) {
            observer.disconnect();
            seen.all = since();
            const wait = () => (seen.frame === undefined ? setTimeout(wait, 10) : resolve(seen));
            wait();
          }
        }).observe(document.body, { childList: true, subtree: true });
      }),
  );
  await box.press("Enter");
  const result = await timing;
  await page.close();
  return result;
}

// The main thread's share of a window: the time its tasks took (Chromium's
// counters), and the processor time they used (from a trace of top-level
// tasks), which a machine busy with other work inflates far less.
async function busyShare(page, seconds) {
  const session = await page.context().newCDPSession(page);
  await session.send("Performance.enable");
  const taskTime = async () =>
    (await session.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "TaskDuration").value;
  const events = [];
  session.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  const traced = new Promise((resolve) => session.once("Tracing.tracingComplete", resolve));
  await session.send("Tracing.start", { categories: "toplevel", transferMode: "ReportEvents" });
  const before = await taskTime();
  const start = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const tasks = (await taskTime()) - before;
  const elapsed = (Date.now() - start) / 1000;
  await session.send("Tracing.end");
  await traced;
  await session.detach();
  const main = new Set(
    events
      .filter((event) => event.name === "thread_name" && event.args?.name === "CrRendererMain")
      .map((event) => `${event.pid}:${event.tid}`),
  );
  const cpu = events
    .filter((event) => event.ph === "X" && event.cat === "toplevel" && main.has(`${event.pid}:${event.tid}`))
    .reduce((sum, event) => sum + (event.tdur ?? 0), 0);
  return { tasks: tasks / elapsed, cpu: cpu / 1e6 / elapsed };
}

async function call(page, command, args = {}) {
  return page.evaluate(
    async ([name, body]) => (await fetch(`ipc/${name}`, { method: "POST", body: JSON.stringify(body) })).json(),
    [command, args],
  );
}

// Counted on a stream of its own outside the page, so that counting adds
// nothing to the main thread being measured.
async function countQueueEvents(url, seconds) {
  const stop = new AbortController();
  const ended = setTimeout(() => stop.abort(), seconds * 1000);
  let count = 0;
  try {
    const answer = await fetch(url, { signal: stop.signal });
    const decoder = new TextDecoder();
    const marker = "event: queue\n";
    let text = "";
    for await (const chunk of answer.body) {
      const parts = (text + decoder.decode(chunk, { stream: true })).split(marker);
      count += parts.length - 1;
      // A marker cut between two chunks is found in the next one.
      text = parts.at(-1).slice(-marker.length);
    }
  } catch (error) {
    if (error.name !== "AbortError") throw error;
  } finally {
    clearTimeout(ended);
  }
  return count;
}

async function progressCost(browser, audio) {
  const songs = Array.from({ length: downloads }, (_, i) => longAlbumSong(i + 1));
  const catalogue = await startCatalogue({
    musicSearch: (query) => musicAnswer(songs.filter((song) => query.includes(song.title))),
  });
  const app = await startApp({
    hosts: catalogue.hosts,
    prepare: (data) => {
      placeEngine(data, { script: progressEngine(audio) });
      writeFileSync(join(data, "settings.json"), JSON.stringify({ concurrency: downloads, lyrics: false }));
    },
  });
  try {
    const { page, box } = await openPage(browser, app, link("album", ids.longAlbum));
    await box.press("Enter");
    await page.locator(".track-row").nth(99).waitFor();
    const missing = (await call(page, "enqueue", {}))?.error === "unknown command enqueue";
    if (missing) return null;
    const idle = await busyShare(page, windowSeconds);
    const rows = page.locator(".track-row");
    for (let n = 0; n < downloads; n++) await rows.nth(n).click();
    const events = countQueueEvents(new URL("events", app.url), windowSeconds + 2);
    await page.locator(".section-head .primary-button", { hasText: `Download ${downloads}` }).click();
    await page.waitForFunction(
      (count) => document.querySelectorAll('.number-cell[data-state="ring"]').length >= count,
      downloads,
      { timeout: 30000 },
    );
    const busy = await busyShare(page, windowSeconds);
    return { idle, busy, events: (await events) / (windowSeconds + 2) };
  } finally {
    await app.stop();
    await catalogue.close();
  }
}

const folder = mkdtempSync(join(tmpdir(), "sondrel-bench-"));
const made = (args) => {
  if (spawnSync("ffmpeg", ["-loglevel", "error", ...args]).status !== 0) throw new Error("ffmpeg failed");
};
const coverFile = join(folder, "cover.png");
made(["-f", "lavfi", "-i", "gradients=s=300x300:c0=0x7a4de0:c1=0xd0408a", "-frames:v", "1", coverFile]);
const audio = join(folder, "tone.m4a");
made(["-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", audio]);
const browser = await launchBrowser();
try {
  const catalogue = await startCatalogue();
  const app = await startApp({ hosts: catalogue.hosts, prepare: (data) => placeEngine(data) });
  const cover = readFileSync(coverFile);
  const renders = [];
  try {
    await firstRender(browser, app, cover);
    for (let i = 0; i < runs; i++) renders.push(await firstRender(browser, app, cover));
  } finally {
    await app.stop();
    await catalogue.close();
  }
  // The fastest run is the one least disturbed by other work on the machine.
  const figure = (key) => {
    const values = renders.map((render) => render[key]);
    return `${ms(Math.min(...values)).padStart(10)} ${ms(median(values)).padStart(10)}`;
  };
  console.log(`250-row album page, from the core's answer (${runs} runs):  fastest     median`);
  console.log(`  first rows in the document              ${figure("first")}`);
  console.log(`  first frame drawn                       ${figure("frame")}`);
  console.log(`  all 250 rows in the document           ${figure("all")}`);

  const cost = await progressCost(browser, audio);
  if (!cost) console.log("progress: the core has no download queue in this build");
  else {
    console.log(`${downloads} downloads reporting progress (${cost.events.toFixed(1)} queue events a second):`);
    const share = (value) => `${(value * 100).toFixed(2)} %`.padStart(8);
    console.log(`  main thread, per second         tasks  processor`);
    console.log(`  idle page                    ${share(cost.idle.tasks)} ${share(cost.idle.cpu)}`);
    console.log(`  downloading                  ${share(cost.busy.tasks)} ${share(cost.busy.cpu)}`);
  }
} finally {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}
