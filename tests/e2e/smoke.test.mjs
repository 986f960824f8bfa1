// The page served by sondrel-server opens links through the core.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launchBrowser, startApp, startSpotifyFixture } from "./harness.mjs";

const albumId = "2noRn2Aes5aoNVsU6iWThc";
const tokenProbeTrack = "4uLU6hMCjMI75M1A2tKUQC";

describe("home view", () => {
  let spotify, app, browser, page;

  before(async () => {
    spotify = await startSpotifyFixture({
      embeds: {
        [`/embed/album/${albumId}`]: "album_embed.json",
        [`/embed/track/${tokenProbeTrack}`]: "track_embed.json",
      },
      queries: { queryAlbumTracks: "album_tracks.json" },
    });
    const hosts = Object.fromEntries(
      ["open.spotify.com", "api-partner.spotify.com", "open.spotifycdn.com"].map((h) => [
        h,
        spotify.base,
      ]),
    );
    app = await startApp({ hosts });
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await page.goto(app.url);
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
    await spotify?.close();
  });

  it("paints the dark theme with the search box focused", async () => {
    assert.equal(await page.locator("html").getAttribute("data-theme"), "dark");
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(background, "rgb(20, 22, 26)");
    const box = page.getByPlaceholder("Paste a Spotify or Apple Music link, or search");
    await box.waitFor();
    assert.equal(await box.evaluate((el) => el === document.activeElement), true);
  });

  it("talks to the core only through the bridge's own origin", async () => {
    const answer = await page.evaluate(async () => {
      const response = await fetch("ipc/app_version", { method: "POST", body: "{}" });
      return response.json();
    });
    assert.equal(answer, "0.2.1");
    // The fixture server is up, so only the page's policy can refuse this.
    const blocked = await page.evaluate(
      (address) =>
        fetch(address, { mode: "no-cors" }).then(
          () => "reached",
          () => "refused",
        ),
      `${spotify.base}/embed/album/${albumId}`,
    );
    assert.equal(blocked, "refused");
  });

  it("opens a pasted album link and shows its title", async () => {
    const box = page.getByPlaceholder("Paste a Spotify or Apple Music link, or search");
    await box.fill(`https://open.spotify.com/album/${albumId}`);
    await box.press("Enter");
    await page.getByRole("heading", { name: "Night Songs", level: 1 }).waitFor({ timeout: 15000 });
  });

  it("says so for a web address it does not know", async () => {
    const box = page.getByPlaceholder("Paste a Spotify or Apple Music link, or search");
    await box.fill("https://example.com/some/page");
    await box.press("Enter");
    await page.getByRole("alert").filter({ hasText: "That link isn’t supported" }).waitFor({
      timeout: 15000,
    });
  });
});
