// The history list and the batch page in Chromium against sondrel-server: a
// download history laid into queue.json before the start, the stand-in
// download engine in the tools folder, and every outside service answered
// by a loopback server that knows nothing.

import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { engineConf, placeEngine } from "./fake_engine.mjs";
import { launchBrowser, startApp, startNowhere } from "./harness.mjs";
import { candidate, queueBatch as batch, queueItem, queueTrack, video, writeQueue } from "./queue_fixture.mjs";
import { toneForTheseTests } from "./tone.mjs";

const unavailable = 'fail="ERROR: [youtube] x: Video unavailable"';

const audio = toneForTheseTests(1);
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// Item n of a batch, with a track of its own.
const entry = (batchId, n, title, state, more = {}) =>
  queueItem(batchId, n, queueTrack(`${batchId}t${n}`, title), state, more);

// A fresh core with the batches and items in queue.json, and a tab on it.
async function openWindow(t, { batches, items, engine = "" }) {
  const nowhere = await startNowhere();
  const app = await startApp({
    hosts: nowhere.hosts,
    prepare: (data) => {
      placeEngine(data, { conf: `source=${audio}\n${engine}\n` });
      writeFileSync(join(data, "settings.json"), JSON.stringify({ lyrics: false, concurrency: 3 }));
      writeQueue(data, batches, items);
    },
  });
  const page = await browser.context.newPage();
  // Nothing the page shows may reach past this machine.
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  t.after(async () => {
    await page.close();
    await app.stop();
    await nowhere.close();
  });
  await page.goto(app.url);
  await page.locator(".history-list, .history-empty").waitFor();
  return { page, app };
}

const historyRow = (page, title) =>
  page.locator(".history-row").filter({ has: page.locator(".history-title-text", { hasText: title }) });
const batchRow = (page, title) =>
  page.locator(".batch-row").filter({ has: page.locator(".item-title", { hasText: title }) });

async function snapshot(page) {
  return page.evaluate(async () => (await fetch("ipc/queue_snapshot", { method: "POST", body: "{}" })).json());
}

async function openBatch(page, title) {
  await historyRow(page, title).locator(".history-open").click();
  await page.locator(".batch-title", { hasText: title }).waitFor();
}

async function chooseFromMenu(page, label) {
  await page.getByRole("menuitem", { name: label }).click();
}

describe("the history list", () => {
  it("lists the batches newest first with their status", async (t) => {
    const { page } = await openWindow(t, {
      batches: [
        batch("a", "Night Songs", 1000),
        batch("b", "Late Drive", 3000, { source: "playlist:b" }),
        batch("c", "Old Show", 2000, { source: "podcast:https://feeds.example/show" }),
      ],
      items: [
        ...[1, 2, 3, 4, 5, 6, 7].map((n) => entry("a", n, `Song ${n}`, "done", { path: `/nowhere/${n}.mp3` })),
        ...[8, 9, 10].map((n) => entry("a", n, `Song ${n}`, "skipped", { path: `/nowhere/${n}.mp3` })),
        entry("b", 1, "First", "done", { path: "/nowhere/b1.mp3" }),
        entry("b", 2, "Second", "failed", { error: "No match on YouTube.", failureClass: "no_match" }),
        entry("c", 1, "Episode", "cancelled"),
      ],
    });
    const titles = await page.locator(".history-title-text").allTextContents();
    assert.deepEqual(titles, ["Late Drive", "Old Show", "Night Songs"]);
    const status = (title) => historyRow(page, title).locator(".history-status").textContent();
    assert.equal(await status("Night Songs"), "Album · 7 songs");
    assert.equal(await status("Late Drive"), "Playlist · 1 song · 1 failed");
    assert.equal(await status("Old Show"), "Podcast · Cancelled");
    assert.equal(await historyRow(page, "Late Drive").locator(".history-status .error").count(), 1);

    await openBatch(page, "Night Songs");
    assert.equal(await page.locator(".batch-summary").textContent(), "7 of 7 downloaded · 3 already here");
    assert.equal(await historyRow(page, "Night Songs").getAttribute("class"), "history-row shown");
  });

  it("loads covers only as their rows scroll into view", async (t) => {
    const count = 80;
    const batches = Array.from({ length: count }, (_, n) =>
      batch(`n${n}`, `Batch ${n}`, 10_000 - n, { cover: `https://img.example/${n}.jpg` }),
    );
    const { page } = await openWindow(t, { batches, items: [] });
    const asked = new Set();
    await page.route("https://img.example/**", (route) => {
      asked.add(new URL(route.request().url()).pathname);
      return route.abort();
    });
    await page.reload();
    await page.locator(".history-list").waitFor();
    await page.waitForTimeout(500);
    assert.ok(asked.has("/0.jpg"), "the top cover loads");
    assert.ok(!asked.has(`/${count - 1}.jpg`), `the bottom cover waits (asked ${asked.size})`);
    // Rows far down are drawn as the list is scrolled toward them.
    const last = historyRow(page, `Batch ${count - 1}`);
    for (let step = 0; step < 50 && !(await last.count()); step++) {
      await page.locator(".sidebar-list").evaluate((list) => list.scrollTo(0, list.scrollHeight));
      await page.waitForTimeout(100);
    }
    await last.scrollIntoViewIfNeeded();
    await page.waitForTimeout(500);
    assert.ok(asked.has(`/${count - 1}.jpg`), "the bottom cover loads once scrolled to");
  });
});

describe("the batch page", () => {
  it("shows a failed download's error, and Retry runs it again", async (t) => {
    const { page, app } = await openWindow(t, {
      batches: [batch("f", "Night Songs", 1000, { done: false })],
      items: [entry("f", 1, "First Light", "queued", { sourceUrl: video("given1"), matchedBy: "given" })],
      engine: unavailable,
    });
    await openBatch(page, "Night Songs");
    const row = batchRow(page, "First Light");
    await row.locator(".item-detail", { hasText: "The source video is no longer available." }).waitFor({ timeout: 30000 });
    assert.equal(await row.locator(".item-state").textContent(), "Failed");
    assert.equal(await row.getAttribute("data-tip"), "The source video is no longer available.");
    assert.equal(await row.locator(".mark-failed").count(), 1);

    engineConf(app.data, `source=${audio}\n`);
    await row.getByRole("button", { name: "Retry" }).click();
    await row.locator('.item-state:text-is("Done")').waitFor({ timeout: 30000 });
    const item = (await snapshot(page)).value.items[0];
    assert.equal(item.state, "done");
    assert.equal(item.sourceUrl, video("given1"));
    assert.ok(existsSync(item.path));
  });

  it("offers the closest candidates of a failed search, and a pick downloads that one", async (t) => {
    const { page, app } = await openWindow(t, {
      batches: [batch("p", "Night Songs", 1000)],
      items: [
        entry("p", 1, "First Light", "failed", {
          error: "No match on YouTube.",
          failureClass: "no_match",
          candidates: [candidate(1, "First Light (Live)", { duration: 290 }), candidate(2, "First Light (Audio)")],
        }),
        entry("p", 2, "Middle Hours", "failed", { error: "Nothing found.", failureClass: "search_failed" }),
      ],
    });
    await openBatch(page, "Night Songs");
    assert.equal(await batchRow(page, "Middle Hours").getByRole("button", { name: "Choose a source" }).count(), 0);
    await batchRow(page, "First Light").getByRole("button", { name: "Choose a source" }).click();
    const choices = page.locator(".source-choice");
    assert.deepEqual(await choices.allTextContents(), [
      "First Light (Live) · Ada Lane · 4:50 · 1:29 longer than the track",
      "First Light (Audio) · Ada Lane · 3:21 · The track’s length",
    ]);
    assert.equal(await choices.nth(0).locator(".source-offset.far").count(), 1);
    assert.equal(await choices.nth(1).locator(".source-offset.far").count(), 0);
    await choices.nth(1).click();
    await page.locator(".source-picker").waitFor({ state: "detached" });
    await batchRow(page, "First Light").locator('.item-state:text-is("Done")').waitFor({ timeout: 30000 });
    const item = (await snapshot(page)).value.items.find((each) => each.track.title === "First Light");
    assert.equal(item.sourceUrl, video("pick2"));
    assert.equal(item.matchedBy, "picked");
    // The address goes last, after "--", so that it is never read as an option.
    const engineArgs = readFileSync(join(app.data, "tools", "yt-dlp.args"), "utf8").trim().split("\n");
    assert.deepEqual(engineArgs.slice(-2), ["--", video("pick2")]);
  });

  it("shows the folder of a batch whose folder is not there yet by making it", async (t) => {
    const { page, app } = await openWindow(t, {
      batches: [batch("s", "Not Yet", 1000)],
      items: [entry("s", 1, "First Light", "cancelled")],
    });
    const made = join(app.data, "Music", "Not Yet");
    assert.equal(existsSync(made), false);
    await openBatch(page, "Not Yet");
    await page.locator(".batch-section-head").getByRole("button", { name: /^Show in/ }).click();
    // The file manager itself is out of reach of the headless server.
    await page.locator(".toast", { hasText: "Couldn’t open the folder:" }).waitFor();
    assert.equal(existsSync(made), true);
  });
});

describe("the batch menu", () => {
  it("cancels a running batch from the history", async (t) => {
    const { page } = await openWindow(t, {
      batches: [batch("r", "Night Songs", 1000, { done: false })],
      items: [entry("r", 1, "First Light", "queued", { sourceUrl: video("given1"), matchedBy: "given" })],
      engine: "hang=1",
    });
    await openBatch(page, "Night Songs");
    const row = batchRow(page, "First Light");
    await row.locator(".item-state", { hasText: "%" }).waitFor({ timeout: 30000 });
    await historyRow(page, "Night Songs").click({ button: "right" });
    await chooseFromMenu(page, "Cancel");
    await row.locator('.item-state:text-is("Cancelled")').waitFor({ timeout: 15000 });
    assert.equal(await historyRow(page, "Night Songs").locator(".history-status").textContent(), "Album · Cancelled");
    const { batches, items } = (await snapshot(page)).value;
    assert.equal(items[0].state, "cancelled");
    assert.equal(batches[0].cancelled, true);
    assert.equal(batches[0].done, true);
  });

  it("removes the batch on show and goes home, with Undo in the toast until the queue lets it go", async (t) => {
    const { page } = await openWindow(t, {
      batches: [batch("a", "Night Songs", 1000), batch("b", "Late Drive", 2000)],
      items: [entry("a", 1, "First", "done", { path: "/nowhere/1.mp3" }), entry("b", 1, "Second", "cancelled")],
    });
    const remove = async () => {
      await openBatch(page, "Night Songs");
      await page.locator(".batch-actions").getByRole("button", { name: "More" }).click();
      await chooseFromMenu(page, "Remove from history");
      await page.locator(".home").waitFor();
      await historyRow(page, "Night Songs").waitFor({ state: "detached" });
      assert.deepEqual(await page.locator(".history-title-text").allTextContents(), ["Late Drive"]);
    };
    await remove();
    await page.locator(".toast", { hasText: "Removed from history" }).getByRole("button", { name: "Undo" }).click();
    await historyRow(page, "Night Songs").waitFor();
    assert.deepEqual((await snapshot(page)).value.batches.map((each) => each.id).sort(), ["a", "b"]);

    await remove();
    // The queue lets the batch go once the toast's time is up.
    for (let waited = 0; waited < 20000; waited += 200) {
      if ((await snapshot(page)).value.batches.length === 1) break;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    assert.deepEqual((await snapshot(page)).value.batches.map((each) => each.id), ["b"]);
  });

  it("clears the finished batches while one of them is on show, leaving the view empty", async (t) => {
    const { page } = await openWindow(t, {
      batches: [batch("a", "Night Songs", 1000), batch("r", "Still Going", 2000, { done: false })],
      items: [
        entry("a", 1, "First", "done", { path: "/nowhere/1.mp3" }),
        entry("r", 1, "Second", "queued", { sourceUrl: video("given1"), matchedBy: "given" }),
      ],
      engine: "hang=1",
    });
    await openBatch(page, "Night Songs");
    await page.locator(".batch-actions").getByRole("button", { name: "More" }).click();
    await chooseFromMenu(page, "Clear finished downloads");
    await page.locator(".batch-page").waitFor({ state: "detached" });
    await historyRow(page, "Night Songs").waitFor({ state: "detached" });
    assert.equal(await page.locator(".view-area").evaluate((area) => area.children.length), 0);
    assert.deepEqual(await page.locator(".history-title-text").allTextContents(), ["Still Going"]);
  });
});
