// The settings drawer and the engine setup screen, driven in Chromium
// against sondrel-server with GitHub's releases and Spotify answered by
// fixture servers.

import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startGitHubFixture } from "./github_fixture.mjs";
import { binDir, launchBrowser, startApp, startSpotifyFixture } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// A fresh core and tab per test. `window` opens the page as the desktop
// window does, which makes sure of the engine at start and shows the setup
// screen.
async function openApp(t, { github = {}, window = false, settings } = {}) {
  const releases = await startGitHubFixture(github);
  const spotify = await startSpotifyFixture({
    embeds: {
      "/embed/album/2noRn2Aes5aoNVsU6iWThc": "album_embed.json",
      "/embed/track/4uLU6hMCjMI75M1A2tKUQC": "track_embed.json",
    },
    queries: { queryAlbumTracks: "album_tracks.json" },
  });
  const spotifyHosts = Object.fromEntries(
    ["open.spotify.com", "api-partner.spotify.com", "open.spotifycdn.com"].map((h) => [h, spotify.base]),
  );
  const app = await startApp({
    hosts: { ...releases.hosts, ...spotifyHosts },
    prepare: (data) => settings && writeFileSync(join(data, "settings.json"), JSON.stringify(settings)),
  });
  const page = await browser.context.newPage();
  t.after(async () => {
    await page.close();
    await app.stop();
    await releases.close();
    await spotify.close();
  });
  return { page, app, releases, open: () => page.goto(window ? `${app.url}?window` : app.url) };
}

const setup = (page) => page.locator(".engine-setup");
const bar = (page) => setup(page).getByRole("progressbar").first();
const figures = (page) => setup(page).locator(".engine-setup-figures").first();

async function waitForText(locator, text) {
  await locator.filter({ hasText: text }).waitFor({ timeout: 20000 });
}

describe("engine setup screen", () => {
  it("shows the download starting, then its size and share, and goes once the engine is in place", async (t) => {
    const { page, releases, open } = await openApp(t, { window: true });
    releases.hold({ lookup: true, asset: true });
    await open();
    await waitForText(figures(page), "Starting the download…");
    assert.equal(await bar(page).getAttribute("aria-valuenow"), "0");
    assert.equal(await setup(page).getByRole("heading").textContent(), "Getting Sondrel ready");

    releases.answerLookup();
    // Half of the 3.5 MB asset has arrived and the rest is held back.
    await waitForText(figures(page), "1.8 MB of 3.5 MB · 50%");
    assert.equal(await bar(page).getAttribute("aria-valuenow"), "50");
    assert.deepEqual(
      await bar(page).evaluate((el) => [el.getAttribute("aria-valuemin"), el.getAttribute("aria-valuemax")]),
      ["0", "100"],
    );

    releases.finishAsset();
    await setup(page).waitFor({ state: "detached", timeout: 20000 });
    await page.keyboard.press("Control+Comma");
    await waitForText(page.locator(".settings-footer p"), "yt-dlp 2026.11.01 Update engine");
  });

  it("says why the download failed, and Try again goes back to the progress bar", async (t) => {
    const { page, releases, open } = await openApp(t, { window: true, github: { failing: true } });
    await open();
    const failure = setup(page).locator(".engine-setup-error");
    await failure.first().waitFor({ timeout: 20000 });
    // Plain words first; the status and host on a details line of their own.
    assert.match(await failure.first().textContent(), /^Couldn’t download the engine\b/);
    assert.match(await setup(page).locator(".error-details").first().textContent(), /404/);
    assert.match(await page.locator(".sidebar-note.error").textContent(), /^Couldn’t fetch the download engine\b/);
    assert.equal(await bar(page).count(), 0);

    releases.heal();
    releases.hold({ lookup: true });
    await setup(page).getByRole("button", { name: "Try again" }).click();
    await waitForText(figures(page), "Starting the download…");
    assert.equal(await failure.count(), 0);
    assert.equal(await bar(page).isVisible(), true);

    releases.answerLookup();
    await setup(page).waitFor({ state: "detached", timeout: 20000 });
    assert.equal(await page.locator(".sidebar-note").count(), 0);
  });
});

describe("settings drawer", () => {
  const drawer = (page) => page.locator(".drawer");

  async function openDrawer(page) {
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await drawer(page).locator(".settings-rows").waitFor();
  }

  // A drop-down is named by its label and then the value it shows.
  async function choose(page, label, option) {
    await drawer(page).getByRole("button", { name: new RegExp(`^${label} `) }).click();
    await page.getByRole("listbox").getByRole("option", { name: option, exact: true }).click();
  }

  async function storedSettings(app, key, value) {
    const file = join(app.data, "settings.json");
    for (let i = 0; i < 100; i++) {
      try {
        const stored = JSON.parse(readFileSync(file, "utf8"));
        if (stored[key] === value) return stored;
      } catch {
        // Not written yet.
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.fail(`settings.json never held ${key} = ${JSON.stringify(value)}`);
  }

  it("shows where files go, and stores 5 downloads at once", async (t) => {
    const { page, app, open } = await openApp(t);
    await open();
    await openDrawer(page);
    const folder = drawer(page).locator(".settings-folder");
    assert.equal(await folder.textContent(), `${basename(app.data)}/Music`);
    assert.equal(await folder.getAttribute("data-tip"), join(app.data, "Music"));

    await choose(page, "Downloads at once", "5");
    await storedSettings(app, "concurrency", 5);
    await waitForText(drawer(page).getByRole("button", { name: "Downloads at once" }), "5");
  });

  it("keeps the folder when no folder picker can open, and says why", async (t) => {
    const { page, app, open } = await openApp(t);
    await open();
    await openDrawer(page);
    await drawer(page).getByRole("button", { name: "Change", exact: true }).click();
    // The command's name stays out of what the user reads.
    await waitForText(page.locator(".toast"), "That needs the desktop app.");
    assert.equal(await drawer(page).locator(".settings-folder").getAttribute("data-tip"), join(app.data, "Music"));
  });

  it("downloads the next collection in the format chosen", async (t) => {
    const { page, app, open } = await openApp(t);
    await open();
    await openDrawer(page);
    await choose(page, "Format", "FLAC · 16-bit");
    await storedSettings(app, "format", "flac");
    await page.keyboard.press("Escape");
    await drawer(page).waitFor({ state: "detached" });

    const box = page.getByPlaceholder("Paste a Spotify or Apple Music link, or search");
    await box.fill("https://open.spotify.com/album/2noRn2Aes5aoNVsU6iWThc");
    await box.press("Enter");
    await page.getByRole("button", { name: "Download all" }).first().click({ timeout: 20000 });
    let items = [];
    for (let i = 0; i < 100 && items.length === 0; i++) {
      const answer = await page.evaluate(() =>
        fetch("ipc/queue_snapshot", { method: "POST", body: "{}" }).then((r) => r.json()),
      );
      items = (answer.value ?? answer).items ?? [];
      if (items.length === 0) await page.waitForTimeout(100);
    }
    assert.ok(items.length > 0, "nothing was queued");
    assert.deepEqual([...new Set(items.map((item) => item.format))], ["flac"]);
  });

  it("opens the licence and third-party notices from the footer's About line", async (t) => {
    const { page, open } = await openApp(t);
    await open();
    await openDrawer(page);
    await drawer(page).locator(".settings-footer").getByRole("button", { name: "About", exact: true }).click();
    await drawer(page).waitFor({ state: "detached" });
    const notices = page.locator(".about-notices");
    await waitForText(notices, "GNU General Public License");
    assert.equal(await page.getByRole("heading", { level: 1 }).textContent(), "About");
    // The whole file beside the programs, as the core read it.
    assert.equal(await notices.textContent(), readFileSync(join(binDir, "THIRD-PARTY-NOTICES.txt"), "utf8"));
    await page.getByRole("button", { name: "Back", exact: true }).click();
    await page.getByPlaceholder("Paste a Spotify or Apple Music link, or search").waitFor();
  });

  it("follows the platform's colour scheme live once the theme is System", async (t) => {
    const { page, app, open } = await openApp(t, { settings: { theme: "dark" } });
    await page.emulateMedia({ colorScheme: "light" });
    await open();
    const theme = () => page.evaluate(() => document.documentElement.dataset.theme);
    await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
    await openDrawer(page);
    await choose(page, "Theme", "System");
    await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
    await storedSettings(app, "theme", "system");
    await page.emulateMedia({ colorScheme: "dark" });
    await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
    await page.emulateMedia({ colorScheme: "light" });
    await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
    assert.equal(await theme(), "light");
  });
});
