// The browse views in Chromium against sondrel-server: the made-up catalogue
// of catalogue_fixture.mjs behind every outside service, and the stand-in
// download engine in the tools folder.

import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { artistShape, ids, link, musicAnswer, podcastShape, startCatalogue } from "./catalogue_fixture.mjs";
import { engineConf, placeEngine } from "./fake_engine.mjs";
import { launchBrowser, startApp } from "./harness.mjs";
import { makeTone } from "./tone.mjs";
const placeholder = "Paste a Spotify or Apple Music link, or search";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// A fresh core, catalogue and tab per test.
async function openWindow(t, { engine, musicSearch, delay } = {}) {
  const catalogue = await startCatalogue({ musicSearch, delay });
  const app = await startApp({ hosts: catalogue.hosts, prepare: (data) => placeEngine(data, { conf: engine }) });
  const page = await browser.context.newPage();
  // Nothing the page shows may reach past this machine.
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  t.after(async () => {
    await page.close();
    await app.stop();
    await catalogue.close();
  });
  await page.goto(app.url);
  await page.getByPlaceholder(placeholder).waitFor();
  return { page, app, catalogue };
}

async function open(page, text, heading) {
  const box = page.getByPlaceholder(placeholder);
  await box.fill(text);
  await box.press("Enter");
  if (heading) await page.getByRole("heading", { name: heading, level: 1 }).waitFor({ timeout: 15000 });
  await page.locator('input[aria-busy="false"]').waitFor();
}

async function call(page, command, args = {}) {
  return page.evaluate(
    async ([name, body]) => (await fetch(`ipc/${name}`, { method: "POST", body: JSON.stringify(body) })).json(),
    [command, args],
  );
}

// The items of the batch made from a page, in the queue's order.
async function batchItems(page, source, count) {
  for (let waited = 0; waited < 15000; waited += 100) {
    const { value } = await call(page, "queue_snapshot");
    const batch = value.batches.find((each) => each.source === source);
    const items = batch ? value.items.filter((item) => item.batchId === batch.id) : [];
    if (items.length >= count) return items;
    await page.waitForTimeout(100);
  }
  throw new Error(`no batch of ${count} items from ${source}`);
}

const rows = (page) => page.locator(".track-row");
// Rows follow a click within a frame or two; wait for them, then compare.
async function rowCount(page, expected) {
  const deadline = Date.now() + 5000;
  let count = await rows(page).count();
  while (count !== expected && Date.now() < deadline) {
    await page.waitForTimeout(50);
    count = await rows(page).count();
  }
  assert.equal(count, expected);
}
// The section's download button; each row has one of its own too.
const primary = (page, name) => page.locator(".section-head .primary-button", { hasText: new RegExp(`^${name}$`) });
const button = (page, name) => page.getByRole("button", { name, exact: true });
const longAlbumTrack = (n) => ids.track("LongTrack", n);
// The offsets of the album slices asked past the first (the queue asks the
// first again when it completes a track).
const furtherSlices = (catalogue) =>
  catalogue.requests
    .filter((request) => request.query.get("operationName") === "queryAlbumTracks")
    .map((request) => JSON.parse(request.query.get("variables")).offset)
    .filter((offset) => offset > 0);

describe("an album of 250 tracks", () => {
  it("loads 100 more at a time, and Download all loads the rest and queues all 250 in order", async (t) => {
    const { page, catalogue } = await openWindow(t);
    await open(page, link("album", ids.longAlbum), "A Very Long Record Indeed");
    await button(page, "Load more · 100/250").click();
    await button(page, "Load more · 200/250").waitFor();
    await rows(page).nth(199).waitFor();
    await rowCount(page, 200);

    await primary(page, "Download all").click();
    const items = await batchItems(page, `album:${ids.longAlbum}`, 250);
    assert.equal(await button(page, "Load more · 200/250").count(), 0);
    await rows(page).nth(249).waitFor();
    await rowCount(page, 250);
    const placed = items
      .map((item) => [item.track.id, item.index, item.number])
      .sort((a, b) => a[1] - b[1]);
    assert.deepEqual(
      placed,
      Array.from({ length: 250 }, (_, i) => [longAlbumTrack(i + 1), i, i + 1]),
    );
    assert.deepEqual(furtherSlices(catalogue), [100, 200]);
  });

  it("queues only the three ticked rows, numbered by their places, and loads nothing more", async (t) => {
    const { page, catalogue } = await openWindow(t);
    await open(page, link("album", ids.longAlbum), "A Very Long Record Indeed");
    for (const n of [3, 10, 42]) await rows(page).nth(n - 1).click();
    await primary(page, "Download 3").click();
    const items = await batchItems(page, `album:${ids.longAlbum}`, 3);
    assert.deepEqual(
      items.map((item) => [item.track.id, item.index, item.number]).sort((a, b) => a[1] - b[1]),
      [3, 10, 42].map((n) => [longAlbumTrack(n), n - 1, n]),
    );
    await primary(page, "Download all").waitFor();
    assert.deepEqual(furtherSlices(catalogue), []);
  });
});

describe("a podcast", () => {
  it("opened from an episode starts with it ticked, and Download all queues every episode", async (t) => {
    const { page } = await openWindow(t);
    await open(page, link("episode", ids.episode), "Night Desk");
    await primary(page, "Download 1").waitFor();
    assert.equal(await rows(page).first().locator(".number-cell").getAttribute("data-state"), "selected");
    await button(page, "Load more · 50/60").waitFor();
    await rows(page).nth(49).waitFor();
    await rowCount(page, 50);
    await button(page, "Clear").click();
    await primary(page, "Download all").click();
    const items = await batchItems(page, "podcast:4242", podcastShape.episodes);
    assert.equal(items.length, podcastShape.episodes);
  });
});

describe("an artist", () => {
  const oneLine = (text) => text.replace(/\s+/g, " ").trim();

  it("shows five top tracks, takes all of them, counts releases per group and gathers the discography", async (t) => {
    // Slow release tracks, so that the gathering shows.
    const { page } = await openWindow(t, { delay: (_, operation) => (operation === "queryAlbumTracks" ? 800 : 0) });
    await open(page, link("artist", ids.artist), artistShape.name);
    await rowCount(page, 5);
    await button(page, "See All").click();
    await rowCount(page, artistShape.topTracks);
    await button(page, "Show Less").click();
    await rowCount(page, 5);

    const chips = page.locator(".chip");
    await chips.first().waitFor();
    assert.deepEqual((await chips.allInnerTexts()).map(oneLine), [
      "Albums 2",
      "Singles and EPs 2",
      "Compilations 1",
    ]);

    await primary(page, "Download all").click();
    const top = await batchItems(page, `artist:${ids.artist}`, artistShape.topTracks);
    assert.equal(top.length, artistShape.topTracks);

    await button(page, "Download all releases").click();
    await button(page, "Gathering releases…").waitFor();
    const taken = artistShape.releases.reduce((sum, release) => sum + (release.repeats ? 0 : release.count), 0);
    const items = await batchItems(page, `artist:${ids.artist}`, artistShape.topTracks + taken);
    const released = items.filter((item) => item.index >= 1000);
    assert.deepEqual(
      [...new Set(released.map((item) => item.subfolder))].sort(),
      artistShape.releases.filter((release) => !release.repeats).map((release) => release.name).sort(),
    );
    await button(page, "Download all releases").waitFor();
  });
});

describe("a playlist", () => {
  it("that lists fewer tracks than its total and cannot load more says so in the hero", async (t) => {
    const { page } = await openWindow(t);
    await open(page, link("playlist", ids.playlist), "Late Drive");
    await page.locator(".hero-line", { hasText: "2 of 3 tracks" }).waitFor();
    assert.equal(await page.getByRole("button", { name: /^Load more/ }).count(), 0);
  });
});

describe("a search", () => {
  it("with one artist shows it only as the top result", async (t) => {
    const { page } = await openWindow(t);
    await open(page, "night songs");
    await page.locator(".top-result", { hasText: "Ada Lane" }).waitFor();
    assert.equal(await page.getByRole("heading", { name: "Artists" }).count(), 0);
    assert.equal(await page.getByRole("heading", { name: "Songs" }).count(), 1);
    const download = primary(page, "Download");
    assert.equal(await download.isDisabled(), true);
    await rows(page).first().click();
    await primary(page, "Download 1").waitFor();
  });
});

describe("the track table", () => {
  it("unticks every row between a Shift-clicked ticked row and the row clicked before", async (t) => {
    const { page } = await openWindow(t);
    await open(page, link("album", ids.longAlbum), "A Very Long Record Indeed");
    for (const n of [1, 2, 3, 4, 5, 6, 8]) await rows(page).nth(n - 1).click();
    await rows(page).nth(2).click({ modifiers: ["Shift"] });
    const ticked = await page.locator('.track-row[aria-selected="true"]').count();
    assert.equal(ticked, 2);
    for (const n of [1, 2]) assert.equal(await rows(page).nth(n - 1).getAttribute("aria-selected"), "true");
    await page.getByText("2 selected").waitFor();
  });

  it("shows a download waiting, then its progress, then done; a failed one retries from its alert", async (t) => {
    const folder = mkdtempSync(join(tmpdir(), "sondrel-tone-"));
    t.after(() => rmSync(folder, { recursive: true, force: true }));
    const audio = join(folder, "tone.m4a");
    // As long as the track: a fetched file far off its length is not placed.
    makeTone(audio, 201);
    const songs = [
      { title: "First Light", artist: "Ada Lane", album: "Night Songs", length: "3:21" },
      { title: "Middle Hours", artist: "Ada Lane", album: "Night Songs", length: "3:06" },
    ];
    const { page, app } = await openWindow(t, {
      engine: `source=${audio}\ndelay=2\n`,
      musicSearch: (query) => musicAnswer(songs.filter((song) => query.includes(song.title))),
      // A slow search, so that the waiting shows.
      delay: (path) => (path === "/youtubei/v1/search" ? 800 : 0),
    });
    await open(page, link("album", ids.shortAlbum), "Night Songs");
    const cell = rows(page).first().locator(".number-cell");
    await cell.evaluate((element) => {
      const seen = [element.dataset.state];
      new MutationObserver(() => {
        if (seen.at(-1) !== element.dataset.state) seen.push(element.dataset.state);
      }).observe(element, { attributes: true, attributeFilter: ["data-state"] });
      element.seen = seen;
    });
    await rows(page).first().hover();
    await rows(page).first().locator(".row-download").click();
    await page.locator('.track-row .number-cell[data-state="done"]').first().waitFor({ timeout: 30000 });
    const seen = await cell.evaluate((element) => element.seen);
    assert.deepEqual(seen.filter((state) => ["waiting", "ring", "done"].includes(state)), ["waiting", "ring", "done"]);

    engineConf(app.data, `source=${audio}\nfail="ERROR: [youtube] x: Video unavailable"\n`);
    const second = rows(page).nth(1);
    await second.hover();
    await second.locator(".row-download").click();
    const alert = second.locator('.number-cell[data-state="failed"] button');
    await alert.waitFor({ timeout: 30000 });
    assert.equal(await alert.getAttribute("data-tip"), "The source video is no longer available.");
    engineConf(app.data, `source=${audio}\n`);
    await alert.click();
    await second.locator('.number-cell[data-state="done"]').waitFor({ timeout: 30000 });
  });
});
