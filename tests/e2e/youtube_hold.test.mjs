// YouTube's blocks in Chromium against the test server whose clock the test
// moves: a five-track album whose second track meets a session rate limit or
// a bot check holds the whole queue, shows the hold in the history and on the
// batch page, survives a restart, and goes on by itself at its end or when
// the user resumes. The stand-in engine fails on cue for that one address and
// logs every run.

import assert from "node:assert/strict";
import { cpSync, existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { engineConf, placeEngine } from "./fake_engine.mjs";
import { launchBrowser, startApp, startNowhere } from "./harness.mjs";
import { queueBatch, queueItem, queueTrack, video, writeQueue } from "./queue_fixture.mjs";
import { toneForTheseTests } from "./tone.mjs";

const minute = 60_000;
const hour = 60 * minute;
const rateLimit =
  "ERROR: [youtube] hold2: This content isn't available, try again later. The current session has been " +
  "rate-limited by YouTube for up to an hour. It is recommended to use `-t sleep` to add a delay between " +
  "video requests to avoid exceeding the rate limit.";
const botCheck =
  "ERROR: [youtube] hold2: Sign in to confirm you’re not a bot. Use --cookies-from-browser or --cookies for the authentication.";

const audio = toneForTheseTests(1);
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// The engine's instructions: the second track's address fails with `error`.
const failingSecond = (error) => `source=${audio}\nfailfor=${video("hold2")}\nfail='${error.replaceAll("'", "'\\''")}'\n`;

// Five queued tracks with their sources given, so that no finder is needed.
function album(data, engine) {
  placeEngine(data, { conf: engine });
  writeFileSync(join(data, "settings.json"), JSON.stringify({ lyrics: false, concurrency: 1 }));
  const items = [1, 2, 3, 4, 5].map((n) =>
    queueItem("h", n, queueTrack(`h${n}`, `Track ${n}`, { trackNumber: n }), "queued", {
      sourceUrl: video(`hold${n}`),
      matchedBy: "given",
    }),
  );
  writeQueue(data, [queueBatch("h", "Held Album", 1000, { done: false })], items);
}

// A server on the data folder `prepare` lays out, and a tab on it.
async function openWindow(t, prepare) {
  const nowhere = await startNowhere();
  const app = await startApp({ hosts: nowhere.hosts, prepare, movableClock: true });
  const page = await browser.context.newPage();
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  const close = async ({ keepData = false } = {}) => {
    await page.close();
    await app.stop({ keepData });
    await nowhere.close();
  };
  t.after(() => close().catch(() => {}));
  await page.goto(app.url);
  await page.locator(".history-list").waitFor();
  return { page, app, close };
}

const snapshot = (page) => page.evaluate(async () => (await fetch("ipc/queue_snapshot", { method: "POST", body: "{}" })).json());
const states = async (page) => (await snapshot(page)).value.items.map((item) => item.state);
const runs = (data) => {
  const file = join(data, "tools", "yt-dlp.runs");
  return existsSync(file) ? readFileSync(file, "utf8").split("\n").filter(Boolean) : [];
};
const historyRow = (page) => page.locator(".history-row").filter({ hasText: "Held Album" });

async function openBatch(page) {
  await historyRow(page).locator(".history-open").click();
  await page.locator(".batch-title", { hasText: "Held Album" }).waitFor();
}

// Until every item is done.
async function allDone(page) {
  for (let turn = 0; turn < 300; turn++) {
    if ((await states(page)).every((state) => state === "done")) return;
    await page.waitForTimeout(100);
  }
  assert.deepEqual(await states(page), Array(5).fill("done"));
}

// The held album as the page shows it: track 1 done, the rest queued, no
// run beyond the blocked one.
async function assertHeld(page, data, reason) {
  await historyRow(page).locator(".history-status .paused").waitFor({ timeout: 30000 });
  assert.deepEqual(await states(page), ["done", "queued", "queued", "queued", "queued"]);
  assert.equal((await snapshot(page)).value.pause.reason, reason);
  assert.deepEqual(runs(data), [video("hold1"), video("hold2")]);
}

describe("YouTube's hold on the queue", () => {
  it("waits out a session rate limit, across a restart, and goes on by itself after the hour", async (t) => {
    const first = await openWindow(t, (data) => album(data, failingSecond(rateLimit)));
    await assertHeld(first.page, first.app.data, "rate_limited");
    const { until } = (await snapshot(first.page)).value.pause;
    assert.ok(until > Date.now() + hour - 10 * minute, `the hold ends an hour on (${until})`);
    assert.match(await historyRow(first.page).locator(".history-status").textContent(), /^Paused until /);
    await openBatch(first.page);
    const notice = first.page.locator(".pause-notice");
    assert.equal(await notice.locator(".pause-reason").textContent(), "YouTube is limiting downloads from this computer for a while.");
    assert.match(await notice.locator(".pause-end").textContent(), /^Downloads start again by themselves at /);
    assert.equal(await notice.locator(".cookies-picker").count(), 0);

    // Closed and opened again during the hold: it holds still.
    await first.close({ keepData: true });
    const kept = first.app.data;
    t.after(() => rmSync(kept, { recursive: true, force: true }));
    assert.equal(JSON.parse(readFileSync(join(kept, "queue.json"), "utf8")).pause.until, until);
    const again = await openWindow(t, (data) => {
      cpSync(kept, data, { recursive: true });
      engineConf(data, `source=${audio}\n`);
    });
    await assertHeld(again.page, again.app.data, "rate_limited");

    // Most of the hour passes: nothing starts.
    again.app.advance(hour - 5 * minute);
    await again.page.waitForTimeout(1000);
    assert.equal(runs(again.app.data).length, 2);
    assert.equal((await snapshot(again.page)).value.pause.until, until);

    again.app.advance(5 * minute + 1000);
    await allDone(again.page);
    assert.equal((await snapshot(again.page)).value.pause, null);
    assert.deepEqual(runs(again.app.data).slice(2), [2, 3, 4, 5].map((n) => video(`hold${n}`)));
    await historyRow(again.page).locator(".history-status", { hasText: "5 songs" }).waitFor();
  });

  it("waits for the user after a bot check, offers cookies, and Resume now goes on with them", async (t) => {
    const { page, app } = await openWindow(t, (data) => album(data, failingSecond(botCheck)));
    await assertHeld(page, app.data, "bot_block");
    assert.equal(await historyRow(page).locator(".history-status").textContent(), "Paused for a bot check");
    assert.equal((await snapshot(page)).value.pause.until, null);

    // Hours go by: a bot check does not end by itself.
    app.advance(5 * hour);
    await page.waitForTimeout(1000);
    assert.equal(runs(app.data).length, 2);

    await openBatch(page);
    const notice = page.locator(".pause-notice");
    assert.equal(await notice.locator(".pause-end").textContent(), "Downloads wait until you resume them.");
    await notice.getByRole("button", { name: "Use cookies from" }).click();
    await page.getByRole("option", { name: "Firefox" }).click();
    await notice.getByRole("button", { name: "Use cookies from" }).filter({ hasText: "Firefox" }).waitFor();
    assert.equal(JSON.parse(readFileSync(join(app.data, "settings.json"), "utf8")).cookiesFrom, "firefox");

    engineConf(app.data, `source=${audio}\n`);
    await notice.getByRole("button", { name: "Resume now" }).click();
    await allDone(page);
    await notice.waitFor({ state: "detached" });
    assert.deepEqual(runs(app.data).slice(2), [2, 3, 4, 5].map((n) => video(`hold${n}`)));

    // The last run's command line: the browser's name once, just before the
    // marked file line, and no cookie anywhere in the app's own files.
    const args = readFileSync(join(app.data, "tools", "yt-dlp.args"), "utf8").split("\n");
    const at = args.indexOf("--cookies-from-browser");
    assert.ok(at > 0, args.join(" "));
    assert.deepEqual(args.slice(at, at + 3), ["--cookies-from-browser", "firefox", "--print"]);
    assert.equal(args.filter((arg) => arg.includes("cookies")).length, 1);
    assert.ok(!readFileSync(join(app.data, "queue.json"), "utf8").includes("cookies"));
  });
});
