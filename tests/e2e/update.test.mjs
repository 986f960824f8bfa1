// Application updates as the user meets them: the drawer's footer checking,
// downloading and offering a signed package from a fixture manifest, the
// sidebar's note restarting into it, and the browser-mode preview.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { waitFor } from "./desktop_session.mjs";
import { placeEngine } from "./fake_engine.mjs";
import { launchBrowser, startApp } from "./harness.mjs";
import { installServer, startUpdateServer } from "./update_fixture.mjs";

const manifestPath = "/downloads/latest.json";
const packagePath = "/downloads/package.tar.gz";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// An installed copy of the server asking the fixture manifest, and its page
// opened as the desktop window opens it (`?window`), or as a plain browser.
async function openInstalled(t, { installed = true, window = true, ...manifest }) {
  const updates = await startUpdateServer(manifest);
  const install = installed ? installServer() : null;
  const app = await startApp({
    program: install?.program,
    hosts: { "sondrel.app": updates.base },
    // An engine in place, so that the window's start fetches nothing.
    prepare: (data) => placeEngine(data),
  });
  const page = await browser.context.newPage();
  t.after(async () => {
    await page.close();
    await app.stop();
    await updates.close();
    install?.remove();
  });
  await page.goto(window ? `${app.url}?window` : app.url);
  await settingsButton(page).waitFor();
  return { page, app, updates, install };
}

const settingsButton = (page) => page.getByRole("button", { name: "Settings", exact: true });
const footerLine = (page) => page.locator(".settings-footer p").first();
const note = (page) => page.locator(".sidebar .update-note");

async function waitForText(locator, text) {
  await locator.filter({ hasText: text }).waitFor();
  assert.equal(await locator.textContent(), text);
}

describe("application updates", () => {
  it("checks, downloads and offers a signed update, then restarts into it", async (t) => {
    const { page, app, updates, install } = await openInstalled(t, {
      version: "0.3.0",
      delays: { [manifestPath]: Infinity, [packagePath]: Infinity },
    });
    await settingsButton(page).click();
    await waitForText(footerLine(page), "Sondrel 0.2.1 Check for updates");

    await page.getByRole("button", { name: "Check for updates" }).click();
    await waitForText(footerLine(page), "Sondrel 0.2.1 Checking…");
    updates.release(manifestPath);
    await waitForText(footerLine(page), "Sondrel 0.2.1 Downloading 0.3.0…");
    assert.equal(await note(page).count(), 0);
    updates.release(packagePath);
    await waitForText(footerLine(page), "Sondrel 0.2.1 Sondrel 0.3.0 is ready");
    await waitForText(note(page).locator("p"), "Sondrel 0.3.0 is ready");
    assert.equal(updates.counts[manifestPath], 1);

    await note(page).getByRole("button", { name: "Restart to update" }).click();
    // The package's program says which version it is, in place of the old one.
    await waitFor(() => app.output().includes("sondrel 0.3.0"), "the restarted program");
    assert.match(readFileSync(install.program, "utf8"), /sondrel 0\.3\.0/);
  });

  for (const [name, options, footer, manifestAsked] of [
    ["an older version offered", { version: "0.2.0" }, "Up to date", true],
    ["a manifest that is not JSON", { manifest: "<html>" }, "Couldn’t check — try again later", true],
    ["a copy that is not installed", { version: "0.3.0", installed: false }, "Up to date", false],
  ]) {
    it(`reads the footer's check for ${name}`, async (t) => {
      const { page, updates } = await openInstalled(t, options);
      await settingsButton(page).click();
      await page.getByRole("button", { name: "Check for updates" }).click();
      await waitForText(footerLine(page), `Sondrel 0.2.1 ${footer}`);
      assert.equal(await note(page).count(), 0);
      assert.equal(manifestPath in updates.counts, manifestAsked);
    });
  }

  it("previews a stored version in a plain browser without checking or installing", async (t) => {
    const { page, app, updates } = await openInstalled(t, { version: "0.3.0", window: false });
    await page.evaluate(() => localStorage.setItem("preview-update", "9.9.9"));
    await page.reload();
    await waitForText(note(page).locator("p"), "Sondrel 9.9.9 is ready");
    await note(page).getByRole("button", { name: "Restart to update" }).click();
    await settingsButton(page).click();
    await waitForText(footerLine(page), "Sondrel 0.2.1 Sondrel 9.9.9 is ready");
    assert.deepEqual(updates.counts, {});
    assert.doesNotMatch(app.output(), /sondrel 0\.3\.0/);
  });
});
