// Keeping a batch in step with its source, through the page against
// sondrel-server: an Apple Music album served by a loopback fixture changes
// after it was downloaded, and the batch menu's check brings in what it
// gained and lists what it dropped. Pictures of the synced batch in both
// themes go to $SONDREL_SHOTS_DIR when it is set.

import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { musicAnswer } from "./catalogue_fixture.mjs";
import { placeEngine } from "./fake_engine.mjs";
import { launchBrowser, startApp, startNowhere } from "./harness.mjs";
import { queueBatch, queueItem, queueTrack, writeQueue } from "./queue_fixture.mjs";
import { toneForTheseTests } from "./tone.mjs";

const titles = ["First", "Second", "Third", "Fourth", "Fifth"];
const trackId = (title) => `apple:us:${80 + titles.indexOf(title)}`;
const albumLink = "https://music.apple.com/us/album/test-album/77";

// The album page as Apple serves it: its tracks in the structured data.
function albumPage(listed) {
  const album = {
    "@type": "MusicAlbum",
    name: "Test Album",
    url: albumLink,
    datePublished: "1999-05-01",
    byArtist: { name: "Old Band" },
    tracks: listed.map((title) => ({
      name: title,
      url: `${albumLink}?i=${80 + titles.indexOf(title)}`,
      duration: "PT1S",
    })),
  };
  return `<html><script type="application/ld+json">${JSON.stringify({ "@graph": [album] })}</script></html>`;
}

// Apple Music's album page and YouTube Music's search; `listed` may change.
async function startServices() {
  const state = { listed: ["Second", "Fourth", "First", "Fifth"] };
  const songs = titles.map((title) => ({ title, artist: "Old Band", album: "Test Album", length: "0:01" }));
  const server = createServer((request, response) => {
    request.resume();
    if (request.url.startsWith("/us/album/77")) {
      response.writeHead(200, { "content-type": "text/html" });
      response.end(albumPage(state.listed));
    } else if (request.url.startsWith("/youtubei/v1/search")) {
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify(musicAnswer(songs)));
    } else {
      response.writeHead(404, { "content-type": "text/plain" });
      response.end("nothing here");
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    state,
    hosts: { "music.apple.com": base, "music.youtube.com": base },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

const audio = toneForTheseTests(1);
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const batchRow = (page, title) =>
  page.locator(".batch-row").filter({ has: page.locator(".item-title", { hasText: title }) });

async function ipc(page, command, args = {}) {
  return page.evaluate(
    async ([name, body]) => (await fetch(`ipc/${name}`, { method: "POST", body: JSON.stringify(body) })).json(),
    [command, args],
  );
}

describe("a batch kept in step with its source", () => {
  it("fetches what the album gained and lists what it dropped", async (t) => {
    const nowhere = await startNowhere();
    const services = await startServices();
    const before = ["First", "Second", "Third"];
    const app = await startApp({
      hosts: { ...nowhere.hosts, ...services.hosts },
      prepare: (data) => {
        placeEngine(data, { conf: `source=${audio}\n` });
        writeFileSync(join(data, "settings.json"), JSON.stringify({ lyrics: false, removedTracks: "move" }));
        const album = join(data, "Music", "Test Album");
        mkdirSync(album, { recursive: true });
        const items = before.map((title, n) => {
          const path = join(album, `0${n + 1} Old Band - ${title}.m4a`);
          writeFileSync(path, `saved ${title}`);
          const track = queueTrack(trackId(title), title, { artists: [{ name: "Old Band" }], album: "Test Album" });
          return queueItem("s", n, track, "done", { path, format: "m4a" });
        });
        writeQueue(data, [queueBatch("s", "Test Album", Date.parse("2026-12-17T20:15:00Z"), { source: "apple:album:us:77" })], items);
      },
    });
    const page = await browser.context.newPage();
    await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
    t.after(async () => {
      await page.close();
      await app.stop();
      await services.close();
      await nowhere.close();
    });
    await page.goto(app.url);
    await page.locator(".history-row .history-open").first().click();
    await page.locator(".batch-title", { hasText: "Test Album" }).waitFor();

    await page.locator(".batch-actions").getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Check for new tracks" }).click();
    await page.locator(".toast", { hasText: "Test Album: 2 new, 1 removed" }).waitFor({ timeout: 30000 });
    for (const title of ["Fourth", "Fifth"])
      await batchRow(page, title).locator('.item-state:text-is("Done")').waitFor({ timeout: 30000 });
    assert.match(await page.locator(".batch-summary").textContent(), / · 2 new$/);
    assert.equal(await page.locator(".batch-section-head h2", { hasText: "No longer in the source" }).count(), 1);
    const titlesShown = await page.locator(".batch-row .item-title").allTextContents();
    assert.deepEqual(titlesShown, ["Second", "Fourth", "First", "Fifth", "Third"]);
    assert.match(await page.locator(".history-row .history-status").first().textContent(), /· 2 new$/);

    const { value } = await ipc(page, "queue_snapshot");
    const byTitle = Object.fromEntries(value.items.map((item) => [item.track.title, item]));
    assert.equal(value.items.length, 5);
    assert.equal(byTitle.Third.removed, true);
    assert.equal(byTitle.Third.path, join(app.data, "Music", "Test Album", "Removed", "03 Old Band - Third.m4a"));
    assert.equal(readFileSync(byTitle.Third.path, "utf8"), "saved Third");
    for (const title of ["First", "Second"]) assert.equal(readFileSync(byTitle[title].path, "utf8"), `saved ${title}`);
    for (const title of ["Fourth", "Fifth"]) assert.equal(byTitle[title].format, "m4a");

    await page.locator(".batch-actions").getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitemcheckbox", { name: "Keep in sync" }).click();
    await page.waitForFunction(async () => {
      const answer = await (await fetch("ipc/queue_snapshot", { method: "POST", body: "{}" })).json();
      return answer.value.batches[0].keepInSync === true;
    });

    const shots = process.env.SONDREL_SHOTS_DIR;
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await page.setViewportSize({ width: 1200, height: 900 });
      await page.mouse.move(0, 0);
      await page.screenshot({ path: join(shots, "synced-batch-dark.png") });
      await ipc(page, "save_settings", { patch: { theme: "light" } });
      await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
      await page.screenshot({ path: join(shots, "synced-batch-light.png") });
    }
  });
});
