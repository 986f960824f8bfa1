// The window a user lives in, driven in Chromium against sondrel-server with
// Spotify answered by the fixture server.

import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { launchBrowser, startApp, startSpotifyFixture } from "./harness.mjs";
import { queueBatch, writeQueue } from "./queue_fixture.mjs";
import { makeTone } from "./tone.mjs";

const ids = {
  album: "2noRn2Aes5aoNVsU6iWThc",
  albumTracks: ["1AAAAAAAAAAAAAAAAAAAA1", "1AAAAAAAAAAAAAAAAAAAA2"],
  track: "1AAAAAAAAAAAAAAAAAAAA1",
  playlist: "37i9dQZF1DXcBWIGoYBM5M",
  tokenProbe: "4uLU6hMCjMI75M1A2tKUQC",
};
const link = (kind, id) => `https://open.spotify.com/${kind}/${id}`;
const placeholder = "Paste a Spotify or Apple Music link, or search";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// A fresh core, fixture services and tab per test, so that no history,
// queue or storage carries over.
async function openWindow(t, { delays = {}, prepare } = {}) {
  const spotify = await startSpotifyFixture({
    embeds: {
      [`/embed/album/${ids.album}`]: "album_embed.json",
      [`/embed/track/${ids.track}`]: "track_embed.json",
      [`/embed/track/${ids.tokenProbe}`]: "track_embed.json",
      [`/embed/playlist/${ids.playlist}`]: "playlist_embed.json",
    },
    queries: {
      queryAlbumTracks: "album_tracks.json",
      fetchPlaylistContents: "playlist_contents.json",
    },
    delays,
  });
  const hosts = Object.fromEntries(
    ["open.spotify.com", "api-partner.spotify.com", "open.spotifycdn.com"].map((h) => [h, spotify.base]),
  );
  const app = await startApp({ hosts, prepare });
  const page = await browser.context.newPage();
  t.after(async () => {
    await page.close();
    await app.stop();
    await spotify.close();
  });
  await page.goto(app.url);
  await page.getByPlaceholder(placeholder).waitFor();
  return { page, app };
}

const box = (page) => page.getByPlaceholder(placeholder);
const heading = (page, text) => page.getByRole("heading", { name: text, level: 1 });
const backButton = (page) => page.getByRole("button", { name: "Back", exact: true });
const forwardButton = (page) => page.getByRole("button", { name: "Forward", exact: true });

async function submit(page, text) {
  await box(page).fill(text);
  await box(page).press("Enter");
}

async function openAndWait(page, text, title) {
  await submit(page, text);
  await heading(page, title).waitFor({ timeout: 15000 });
  await page.locator('input[aria-busy="false"]').waitFor();
}

describe("navigation", () => {
  it("opens the same collection twice as one history entry", async (t) => {
    const { page } = await openWindow(t);
    await openAndWait(page, link("album", ids.album), "Night Songs");
    await openAndWait(page, link("album", ids.album), "Night Songs");
    await backButton(page).click();
    await page.locator(".home").waitFor();
    assert.equal(await backButton(page).isDisabled(), true);
    await forwardButton(page).click();
    await heading(page, "Night Songs").waitFor();
    assert.equal(await forwardButton(page).isDisabled(), true);
  });

  it("drops the forward entries when something new opens after going back", async (t) => {
    const { page } = await openWindow(t);
    await openAndWait(page, link("album", ids.album), "Night Songs");
    await openAndWait(page, link("track", ids.track), "First Light");
    await backButton(page).click();
    await heading(page, "Night Songs").waitFor();
    assert.equal(await forwardButton(page).isDisabled(), false);
    await openAndWait(page, link("playlist", ids.playlist), "Late Drive");
    assert.equal(await forwardButton(page).isDisabled(), true);
    await backButton(page).click();
    await heading(page, "Night Songs").waitFor();
    await backButton(page).click();
    await page.locator(".home").waitFor();
  });

  it("shows only the newest of two overlapping opens and stays busy until it ends", async (t) => {
    const { page } = await openWindow(t, {
      delays: { [`/embed/album/${ids.album}`]: 1500, [`/embed/track/${ids.track}`]: 3500 },
    });
    await submit(page, link("album", ids.album));
    await submit(page, link("track", ids.track));
    const spinner = page.locator(".search-field .spinner");
    await spinner.waitFor();
    // The older answer arrives first and must change nothing.
    await page.waitForTimeout(2500);
    assert.equal(await spinner.isVisible(), true);
    assert.equal(await heading(page, "Night Songs").count(), 0);
    await heading(page, "First Light").waitFor({ timeout: 15000 });
    await spinner.waitFor({ state: "detached" });
    assert.equal(await heading(page, "Night Songs").count(), 0);
  });

  it("says so under the box for a link of a kind it does not open", async (t) => {
    const { page } = await openWindow(t);
    await submit(page, "https://example.com/some/page");
    const error = page.locator(".home .search-error");
    await error.filter({ hasText: "That link isn’t supported" }).waitFor({ timeout: 15000 });
    await page.locator(".home").waitFor();
    await box(page).press("End");
    await box(page).type("x");
    assert.equal(await error.textContent(), "");
  });
});

describe("downloads and notices", () => {
  // The album's tracks are already saved, so the library has them all.
  const savedAlbum = (data) => {
    const music = join(data, "Music", "Night Songs");
    mkdirSync(music, { recursive: true });
    const library = {};
    ids.albumTracks.forEach((id, n) => {
      const path = join(music, `${n + 1} Song.mp3`);
      writeFileSync(path, "saved");
      library[id] = path;
    });
    writeFileSync(
      join(data, "queue.json"),
      JSON.stringify({ batches: [], items: [], library, folders: {} }),
    );
  };

  it("offers to download again when everything is saved already, and queues it", async (t) => {
    const { page } = await openWindow(t, { prepare: savedAlbum });
    await openAndWait(page, link("album", ids.album), "Night Songs");
    await page.getByRole("button", { name: "Download all" }).click();
    const toast = page.locator(".toast", { hasText: "Already downloaded" });
    await toast.waitFor();
    await toast.getByRole("button", { name: "Download again" }).click();
    await page.locator(".toast", { hasText: "Added 2 to downloads" }).waitFor();
    assert.equal(await toast.count(), 0);
  });

  it("keeps three toasts of four notices", async (t) => {
    const { page } = await openWindow(t);
    await openAndWait(page, link("album", ids.album), "Night Songs");
    const download = page.getByRole("button", { name: "Download all" });
    for (let i = 0; i < 4; i++) {
      await download.click();
      await page.locator(".toast").nth(Math.min(i, 2)).waitFor();
    }
    await page.waitForTimeout(300);
    assert.equal(await page.locator(".toast").count(), 3);
  });
});

describe("keyboard", () => {
  it("closes only an open drop-down on Escape", async (t) => {
    const { page } = await openWindow(t);
    await page.keyboard.press("Control+Comma");
    const drawer = page.locator(".drawer");
    await drawer.waitFor();
    await drawer.locator('[aria-haspopup="listbox"]').first().click();
    await page.getByRole("listbox").waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("listbox").waitFor({ state: "detached" });
    assert.equal(await drawer.isVisible(), true);
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
  });

  it("types Space into the search box", async (t) => {
    const { page } = await openWindow(t);
    await box(page).pressSequentially("night songs");
    assert.equal(await box(page).inputValue(), "night songs");
  });

  // The album's first track is saved, so pressing play has a file to play.
  const savedFirstTrack = (data) => {
    const music = join(data, "Music", "Night Songs");
    mkdirSync(music, { recursive: true });
    const path = join(music, "1 Song.wav");
    makeTone(path, 30, ["-c:a", "pcm_s16le"]);
    writeFileSync(
      join(data, "queue.json"),
      JSON.stringify({ batches: [], items: [], library: { [ids.albumTracks[0]]: path }, folders: {} }),
    );
  };

  it("plays or pauses on Space outside the text fields, and types it inside them", async (t) => {
    const { page } = await openWindow(t, { prepare: savedFirstTrack });
    await openAndWait(page, link("album", ids.album), "Night Songs");
    await page.locator(".action-row").getByRole("button", { name: "Play", exact: true }).click();
    const toggle = (name) => page.locator(".player-bar").getByRole("button", { name, exact: true });
    await toggle("Pause").waitFor({ timeout: 15000 });
    const playing = () => page.evaluate(() => globalThis.sondrelPlayer.playing);

    await box(page).fill("");
    await box(page).pressSequentially("a b");
    assert.equal(await box(page).inputValue(), "a b");
    assert.equal(await playing(), true);

    await page.locator("body").click({ position: { x: 600, y: 300 } });
    await page.keyboard.press("Space");
    await toggle("Play").waitFor();
    assert.equal(await playing(), false);
    await page.keyboard.press("Space");
    await toggle("Pause").waitFor();
  });
});

describe("clipboard", () => {
  const fromClipboard = async (page, text) => {
    await page.evaluate((value) => navigator.clipboard.writeText(value), text);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.waitForTimeout(300);
  };

  it("takes a copied Spotify link into an empty box or over another link, never over typed text", async (t) => {
    const { page, app } = await openWindow(t);
    await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], {
      origin: new URL(app.url).origin,
    });
    await box(page).fill("night songs");
    await fromClipboard(page, link("album", ids.album));
    assert.equal(await box(page).inputValue(), "night songs");

    await box(page).fill("");
    await fromClipboard(page, `  ${link("album", ids.album)}\n`);
    assert.equal(await box(page).inputValue(), link("album", ids.album));

    await fromClipboard(page, `spotify:track:${ids.track}`);
    assert.equal(await box(page).inputValue(), `spotify:track:${ids.track}`);

    await fromClipboard(page, "https://example.com/not-spotify");
    assert.equal(await box(page).inputValue(), `spotify:track:${ids.track}`);
    // The link is only put in the box; opening waits for the user.
    assert.equal(await page.locator(".home").count(), 1);
  });
});

describe("context menu", () => {
  it("opens near the bottom-right corner up and to the left, 8 px inside the window", async (t) => {
    // A history longer than the window, so that a row reaches down to the
    // sidebar's bottom block.
    const batches = Array.from({ length: 20 }, (_, n) => queueBatch(`b${n}`, `Batch ${n}`, 1000 - n));
    const { page } = await openWindow(t, { prepare: (data) => writeQueue(data, batches, []) });
    await page.locator(".history-row").first().waitFor();
    // Narrow enough that the sidebar's right edge is the window's.
    const size = { width: 280, height: 600 };
    await page.setViewportSize(size);
    const bottomBlock = await page.locator(".sidebar-bottom").boundingBox();
    const rowBox = await page.locator(".history-row").first().boundingBox();
    const at = { x: Math.floor(rowBox.x + rowBox.width) - 4, y: Math.floor(bottomBlock.y) - 4 };
    const onRow = await page.evaluate(({ x, y }) => !!document.elementFromPoint(x, y)?.closest(".history-row"), at);
    assert.ok(onRow, "the point is on a history row");
    await page.mouse.click(at.x, at.y, { button: "right" });
    const menu = page.getByRole("menu");
    await menu.waitFor();
    await page.waitForFunction(() => document.querySelector(".context-menu")?.style.visibility !== "hidden");
    const placed = await menu.boundingBox();
    assert.equal(Math.round(placed.x + placed.width), size.width - 8);
    assert.ok(placed.y + placed.height <= at.y + 0.5 && placed.y >= 8);
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
  });
});

describe("theme", () => {
  it("paints a stored light theme before any script of the app runs", async (t) => {
    const { page } = await openWindow(t);
    await page.evaluate(() => localStorage.setItem("theme", "light"));
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route("**/assets/index-*.js", async (route) => {
      await held;
      await route.continue();
    });
    await page.reload({ waitUntil: "commit" });
    // Polled on a timer: the held page script blocks rendering, so animation frames never come.
    await page.waitForFunction(
      () => document.body && getComputedStyle(document.body).backgroundColor === "rgb(246, 247, 249)",
      undefined,
      { polling: 50 },
    );
    const before = await page.evaluate(() => ({
      theme: document.documentElement.dataset.theme,
      drawn: document.getElementById("app")?.childElementCount ?? -1,
    }));
    release();
    assert.deepEqual(before, { theme: "light", drawn: 0 });
    await box(page).waitFor();
  });

  it("follows the platform's preference while the theme setting is system", async (t) => {
    const { page } = await openWindow(t, {
      prepare: (data) => writeFileSync(join(data, "settings.json"), JSON.stringify({ theme: "system" })),
    });
    const theme = () => page.locator("html").getAttribute("data-theme");
    await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
    await page.emulateMedia({ colorScheme: "light" });
    await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
    assert.equal(await page.evaluate(() => localStorage.getItem("theme")), "light");
    await page.emulateMedia({ colorScheme: "dark" });
    await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
    assert.equal(await theme(), "dark");
  });
});

describe("layout", () => {
  it("shows the sidebar's heading and the top bar's controls with their tooltips", async (t) => {
    const { page } = await openWindow(t);
    await page.getByRole("heading", { name: "Downloads" }).waitFor();
    const toggle = page.getByRole("button", { name: "Hide sidebar" });
    await toggle.hover();
    const tip = page.getByRole("tooltip");
    await tip.waitFor();
    assert.equal(await tip.textContent(), "Hide sidebar (Ctrl+B)");
    assert.equal(await backButton(page).isDisabled(), true);
    assert.equal(await forwardButton(page).isDisabled(), true);
  });

  it("hides the sidebar on Ctrl+B and keeps it hidden after a restart of the page", async (t) => {
    const { page } = await openWindow(t);
    const sidebar = page.locator(".sidebar");
    await page.keyboard.press("Control+b");
    await page.locator(".sidebar.collapsed").waitFor({ state: "attached" });
    // Hidden, it takes no focus, and the top bar offers the settings instead.
    assert.equal(await sidebar.evaluate((element) => element.inert), true);
    await page.getByRole("button", { name: "Settings", exact: true }).waitFor();
    await page.reload();
    // Collapsed from the first frame, it is never shown.
    await page.locator(".sidebar.collapsed").waitFor({ state: "attached" });
    await page.keyboard.press("Control+Shift+B");
    await page.waitForTimeout(300);
    assert.equal(await page.locator(".sidebar.collapsed").count(), 1);
    await page.keyboard.press("Control+b");
    await page.locator(".sidebar:not(.collapsed)").waitFor();
  });
});
