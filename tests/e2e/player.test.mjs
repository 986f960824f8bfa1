// Playing a saved track in Chromium against sondrel-server: the bar, seeking
// through the media route, and the now-playing view's synchronised lyrics
// from a fixture lyrics service.

import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { launchBrowser, startApp } from "./harness.mjs";
import { makeTone } from "./tone.mjs";

const track = {
  id: "5TrackHarbourLights000",
  title: "Harbour Lights",
  artists: [{ name: "Ana Lume" }, { name: "Bo Vale" }],
  durationMs: 60_000,
};
// One line every 2 seconds.
const lyricLines = Array.from({ length: 30 }, (_, i) => `Line ${i}`);
const syncedLyrics = lyricLines
  .map((text, i) => `[00:${String(i * 2).padStart(2, "0")}.00]${text}`)
  .join("\n");

async function startLyricsService() {
  const asked = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    asked.push(url);
    response.writeHead(url.pathname === "/api/get" ? 200 : 404, {
      "content-type": "application/json",
    });
    response.end(
      JSON.stringify({ instrumental: false, syncedLyrics, plainLyrics: lyricLines.join("\n") }),
    );
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    asked,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A saved minute of tone in the library, as a finished download left it.
function saveTrack(data) {
  const music = join(data, "Music");
  mkdirSync(music, { recursive: true });
  const path = join(music, "Harbour Lights.wav");
  makeTone(path, 60, ["-ac", "2", "-c:a", "pcm_s16le"]);
  const item = {
    key: `b1:${track.id}`,
    batchId: "b1",
    track,
    index: 0,
    format: "wav",
    state: "done",
    progress: 100,
    path,
    attempts: 1,
  };
  const queue = {
    batches: [{ id: "b1", title: "Harbour", createdAt: Date.now(), done: true, folder: music }],
    items: [item],
    library: { [track.id]: path },
    folders: {},
  };
  writeFileSync(join(data, "queue.json"), JSON.stringify(queue));
}

describe("playing a saved track", () => {
  let lyrics, app, browser, page;
  const mediaStatuses = [];

  before(async () => {
    lyrics = await startLyricsService();
    app = await startApp({ hosts: { "lrclib.net": lyrics.base }, prepare: saveTrack });
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on("response", (response) => {
      if (response.url().includes("/media/")) mediaStatuses.push(response.status());
    });
    await page.goto(app.url);
    await page.waitForFunction(() => globalThis.sondrelPlayer);
    // The batch is there once the page's copy of the queue has arrived.
    await page.evaluate(async () => {
      const player = globalThis.sondrelPlayer;
      while (!player.current) {
        await player.playBatch("b1");
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    });
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
    await lyrics?.close();
  });

  const playerState = () =>
    page.evaluate(() => {
      const player = globalThis.sondrelPlayer;
      return {
        playing: player.playing,
        time: player.time,
        position: player.audio.currentTime,
        error: player.error,
      };
    });

  it("plays: the position advances and the bar shows the title and the artists", async () => {
    await page.waitForFunction(() => globalThis.sondrelPlayer.time > 1, null, { timeout: 15_000 });
    const state = await playerState();
    assert.equal(state.playing, true);
    assert.equal(state.error, null);
    const bar = page.locator(".player-bar");
    await bar.getByText("Harbour Lights").waitFor();
    await bar.getByText("Ana Lume, Bo Vale").waitFor();
  });

  it("seeks with the slider, the file served in ranges", async () => {
    await page.getByRole("slider", { name: "Seek" }).fill("40");
    await page.waitForFunction(() => globalThis.sondrelPlayer.audio.currentTime > 40.5, null, {
      timeout: 10_000,
    });
    const state = await playerState();
    assert.ok(state.position < 50, `position ${state.position} after seeking to 40`);
    assert.ok(mediaStatuses.includes(206), `media answers: ${mediaStatuses}`);
  });

  it("shows the lyrics in time, the current line marked", async () => {
    await page.getByRole("button", { name: "Lyrics" }).click();
    await page.locator(".lyrics-line").first().waitFor();
    // Paused, the position and the marks stand still long enough to compare.
    await page.keyboard.press("Space");
    await page.waitForFunction(() => !globalThis.sondrelPlayer.playing);
    await page.waitForTimeout(300);
    const shown = await page.evaluate(() => ({
      time: globalThis.sondrelPlayer.time,
      current: document.querySelector(".lyrics-line[aria-current]")?.textContent ?? null,
      past: document.querySelectorAll(".lyrics-line.is-past").length,
      total: document.querySelectorAll(".lyrics-line").length,
    }));
    const expected = Math.floor((shown.time + 0.2) / 2);
    assert.equal(shown.total, lyricLines.length);
    assert.equal(shown.current, `Line ${expected}`);
    assert.equal(shown.past, expected);
    const lookup = lyrics.asked.find((url) => url.pathname === "/api/get");
    assert.equal(lookup.searchParams.get("artist_name"), "Ana Lume");
    assert.equal(lookup.searchParams.get("track_name"), "Harbour Lights");
  });

  it("plays from a pressed line", async () => {
    await page.getByRole("button", { name: "Line 5", exact: true }).click();
    const state = await playerState();
    assert.ok(Math.abs(state.position - 10) < 0.5, `position ${state.position}`);
  });
});
