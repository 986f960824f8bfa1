// Every view of the window, reached in Chromium against sondrel-server the
// way a user reaches it: the made-up catalogue of catalogue_fixture.mjs, the
// download history of downloads_scene.mjs and the engine's download held
// halfway for the setup screen. The accessibility checks and the pictures of
// every view go round it.

import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { layDownloads } from "../../scripts/downloads_scene.mjs";
import { ids, link, startCatalogue } from "./catalogue_fixture.mjs";
import { startGitHubFixture } from "./github_fixture.mjs";
import { startApp } from "./harness.mjs";

export const placeholder = "Paste a Spotify or Apple Music link, or search";

const opened = {
  album: link("album", ids.longAlbum),
  artist: link("artist", ids.artist),
  playlist: link("playlist", ids.playlist),
  podcast: link("episode", ids.episode),
  search: "night songs",
};

export const viewNames = ["home", ...Object.keys(opened), "history", "batch", "drawer", "now-playing", "setup"];

// Until every animation (the drawer's slide, the backdrop's fade) has ended,
// so that what is measured or pictured holds still.
async function still(page) {
  await page.evaluate(() => Promise.all(document.getAnimations().map((each) => each.finished.catch(() => {}))));
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
}

export async function openText(page, text) {
  const box = page.getByPlaceholder(placeholder);
  await box.fill(text);
  await box.press("Enter");
  await page.locator(".track-row").first().waitFor({ timeout: 20000 });
  await page.locator('input[aria-busy="false"]').waitFor();
}

// A tour in one theme; `show(name)` lays the view out afresh in `page`.
export async function startTour(browser, { theme }) {
  const catalogue = await startCatalogue();
  const app = await startApp({
    hosts: catalogue.hosts,
    prepare: (data) => {
      writeFileSync(join(data, "settings.json"), JSON.stringify({ theme }));
      layDownloads(data);
    },
  });
  // The setup screen shows only while there is no engine, in a window of its own.
  const github = await startGitHubFixture();
  github.hold({ asset: true });
  const bare = await startApp({
    hosts: { ...catalogue.hosts, ...github.hosts },
    prepare: (data) => writeFileSync(join(data, "settings.json"), JSON.stringify({ theme })),
  });
  const page = await browser.context.newPage();
  // Nothing the page shows may reach past this machine.
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());

  async function home() {
    await page.goto(app.url);
    await page.getByPlaceholder(placeholder).waitFor();
  }

  async function show(name) {
    if (name === "setup") {
      await page.goto(`${bare.url}?window`);
      await page.locator(".engine-setup-figures").filter({ hasText: "%" }).waitFor({ timeout: 20000 });
      return still(page);
    }
    // Home with nothing downloaded yet; every other view has a history.
    if (name === "home") {
      await page.goto(bare.url);
      await page.getByPlaceholder(placeholder).waitFor();
      await page.locator(".history-empty").waitFor();
      return still(page);
    }
    await home();
    if (opened[name]) await openText(page, opened[name]);
    else if (name === "history") await page.locator(".history-row").first().waitFor();
    else if (name === "batch") {
      await page.locator(".history-open").first().click();
      await page.locator(".batch-page .item-row, .batch-page [role='row']").nth(1).waitFor();
    } else if (name === "drawer") {
      await page.keyboard.press("Control+Comma");
      await page.locator(".drawer .settings-rows").waitFor();
    } else if (name === "now-playing") {
      await openText(page, opened.album);
      await page.locator(".round-play").click();
      await page.locator(".player-entry").click();
      await page.locator(".now-playing").waitFor();
    }
    await still(page);
  }

  async function close() {
    await page.close();
    await app.stop();
    await bare.stop();
    await github.close();
    await catalogue.close();
  }
  return { page, show, close };
}
