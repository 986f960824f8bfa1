// Text handed to the app from outside is opened by the page once: the link
// in SONDREL_OPEN at start.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launchBrowser, startApp, startSpotifyFixture } from "./harness.mjs";

const albumId = "2noRn2Aes5aoNVsU6iWThc";
const albumLink = `https://open.spotify.com/album/${albumId}`;

describe("a link handed over at start", () => {
  let spotify, app, browser, page;

  before(async () => {
    spotify = await startSpotifyFixture({
      embeds: { [`/embed/album/${albumId}`]: "album_embed.json" },
      queries: { queryAlbumTracks: "album_tracks.json" },
    });
    const hosts = Object.fromEntries(
      ["open.spotify.com", "api-partner.spotify.com", "open.spotifycdn.com"].map((h) => [
        h,
        spotify.base,
      ]),
    );
    app = await startApp({ hosts, env: { SONDREL_OPEN: albumLink } });
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await page.goto(app.url);
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
    await spotify?.close();
  });

  it("is put in the search box and opened", async () => {
    await page.getByRole("heading", { name: "Night Songs", level: 1 }).waitFor({ timeout: 15000 });
    const box = page.getByPlaceholder("Paste a Spotify or Apple Music link, or search");
    assert.equal(await box.inputValue(), albumLink);
  });

  it("is taken once", async () => {
    const again = await page.evaluate(async () => {
      const response = await fetch("ipc/take_open_text", { method: "POST", body: "{}" });
      return response.json();
    });
    assert.equal(again, null);
  });
});
