// How the downloads views hold up under a long history, in Chromium against
// sondrel-server: queue.json holds 1,000 batches with 10,000 items, and
//   1. the time from the start of a page load to the history list painted:
//      the first load, in a browser just started, on its own, and the
//      median of the loads after it, and
//   2. the page's main-thread busy time per second while eight items report
//      progress four times a second (the stand-in engine ticks every 250 ms),
//      with the history on show and then with the running batch's page.
//
//   node bench/history_view.mjs [loads after the first]
//
// Needs build/bin/sondrel-server (or SONDREL_BIN_DIR) and /usr/bin/chromium.

import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { placeEngine } from "../tests/e2e/fake_engine.mjs";
import { launchBrowser, startApp, startNowhere } from "../tests/e2e/harness.mjs";
import { queueBatch, queueItem, queueTrack, video, writeQueue } from "../tests/e2e/queue_fixture.mjs";

const loads = 1 + Number(process.argv[2] ?? 10);
const batchCount = 1000;
const itemsPerBatch = 10;
const running = 8;
const measureSeconds = 10;

// A history as a long-time user has it: full track records, every batch
// finished but the newest, which has eight items still to fetch.
function writeHistory(data) {
  const batches = [];
  const items = [];
  for (let b = 0; b < batchCount; b++) {
    const id = `b${b}`;
    const last = b === batchCount - 1;
    batches.push(
      queueBatch(id, `Album ${b}`, 1_700_000_000_000 + b * 60_000, {
        source: `album:${String(b).padStart(22, "0")}`,
        cover: `https://i.scdn.co/image/cover${b}`,
        done: !last,
      }),
    );
    for (let n = 1; n <= itemsPerBatch; n++) {
      const trackId = `${String(b).padStart(11, "0")}${String(n).padStart(11, "0")}`;
      const track = queueTrack(trackId, `Song number ${n} of batch ${b}`, {
        artists: [{ name: `Artist ${b % 97}`, id: `artist${b % 97}` }, { name: "Guest" }],
        album: `Album ${b}`,
        albumArtist: `Artist ${b % 97}`,
        durationMs: 180000 + n * 1000,
        cover: `https://i.scdn.co/image/${trackId}`,
        thumbnail: `https://i.scdn.co/image/t${trackId}`,
        trackNumber: n,
        discNumber: 1,
        isrc: "USAB12000001",
        explicit: false,
      });
      const waiting = last && n <= running;
      items.push(
        queueItem(id, n - 1, track, waiting ? "queued" : "done", {
          number: n,
          sourceUrl: video(`v${n}`),
          matchedBy: waiting ? "given" : "ytmusic",
          ...(waiting ? {} : { path: join(data, "Music", `Album ${b}`, `${n} Song.mp3`) }),
        }),
      );
    }
  }
  writeQueue(data, batches, items);
  return items.length;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Marks the moment the first history row has been painted, and says so on
// the console: waiting through the console adds no script of the bench's to
// the page's main thread while it loads.
function watchHistory() {
  const seen = () => {
    if (!document.querySelector(".history-row")) return false;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        window.historyPainted = performance.now();
        console.log(`history painted ${window.historyPainted}`);
      }),
    );
    return true;
  };
  new MutationObserver((_, observer) => seen() && observer.disconnect()).observe(document, {
    childList: true,
    subtree: true,
  });
}

// The share of each second that the page's main thread spent on tasks, and
// the parts of it that went to scripts, layout and style.
async function busyShare(cdp, seconds) {
  const metrics = async () =>
    Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((metric) => [metric.name, metric.value]));
  const before = await metrics();
  const started = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = await metrics();
  const elapsed = (performance.now() - started) / 1000;
  const share = (name) => `${(((after[name] - before[name]) / elapsed) * 100).toFixed(1)} %`;
  return `${share("TaskDuration")} (script ${share("ScriptDuration")}, layout ${share("LayoutDuration")}, style ${share("RecalcStyleDuration")})`;
}

const work = mkdtempSync(join(tmpdir(), "sondrel-bench-"));
const audio = join(work, "tone.m4a");
spawnSync("ffmpeg", ["-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", audio]);

const nowhere = await startNowhere();
// Outside hosts fail in the browser's resolver: routing them through
// Playwright would send every request of the page, the bridge's too, by way
// of this process.
const browser = await launchBrowser({ args: ["--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1"] });
let app;
try {
  // Paused engine: the timing of the loads is the history alone.
  app = await startApp({
    hosts: nowhere.hosts,
    prepare: (data) => {
      placeEngine(data, { conf: `source=${audio}\nhang=1\n` });
      writeFileSync(join(data, "settings.json"), JSON.stringify({ lyrics: false, concurrency: running }));
      console.log(`queue.json: ${batchCount} batches, ${writeHistory(data)} items`);
    },
  });
  const page = await browser.context.newPage();
  await page.addInitScript(watchHistory);
  const times = [];
  for (let i = 0; i < loads; i++) {
    // The page asks for the rest of the history once it has painted; each
    // load starts on a core that is done with the last one, and from a blank
    // page, as at a start: the last load's page is not torn down in the time
    // measured.
    if (i > 0) await new Promise((resolve) => setTimeout(resolve, 2000));
    await page.goto("about:blank");
    const painted = page.waitForEvent("console", {
      predicate: (message) => message.text().startsWith("history painted "),
      timeout: 60000,
    });
    await page.goto(app.url);
    times.push(Number((await painted).text().slice("history painted ".length)));
  }
  console.log(
    `page load to history painted: first load ${times[0].toFixed(0)} ms, ` +
      `then median ${median(times.slice(1)).toFixed(0)} ms ` +
      `(${times.slice(1).map((time) => time.toFixed(0)).join(", ")})`,
  );
  await page.close();
  await app.stop();

  app = await startApp({
    hosts: nowhere.hosts,
    prepare: (data) => {
      // Four ticks a second for longer than the measurement lasts.
      placeEngine(data, { conf: `source=${audio}\nticks=${(measureSeconds * 2 + 20) * 4}\nevery=0.25\n` });
      writeFileSync(join(data, "settings.json"), JSON.stringify({ lyrics: false, concurrency: running }));
      writeHistory(data);
    },
  });
  const live = await browser.context.newPage();
  await live.goto(app.url);
  await live.locator(".history-row").first().waitFor({ timeout: 60000 });
  const cdp = await live.context().newCDPSession(live);
  await cdp.send("Performance.enable", { timeMode: "threadTicks" });
  // The two saved items make 20 %; past 30 % all eight are ticking.
  await live.waitForFunction(
    () => parseFloat(document.querySelector(".history-bar > span")?.style.width ?? "0") >= 30,
    null,
    { timeout: 60000 },
  );
  console.log(`main thread busy, 8 items ticking 4/s, history on show: ${await busyShare(cdp, measureSeconds)}`);
  await live.locator(".history-row").first().locator(".history-open").click();
  await live.locator(".batch-page").waitFor();
  console.log(`main thread busy, 8 items ticking 4/s, batch page on show: ${await busyShare(cdp, measureSeconds)}`);
  await live.close();
} finally {
  await app?.stop();
  await browser.close();
  await nowhere.close();
  rmSync(work, { recursive: true, force: true });
}
