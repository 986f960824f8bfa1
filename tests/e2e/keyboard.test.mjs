// The window with the keyboard alone: open an album, tick three rows,
// download them, open their batch, play a track, open and close the
// settings drawer. After every key the focus is on a control that shows its
// ring, never on <body>, and never under the drawer while it is open.
// SONDREL_SHOT_DIR, when set, keeps a picture of each step there.

import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { launchBrowser } from "./harness.mjs";
import { placeholder, startTour } from "./view_tour.mjs";
import { ids, link } from "./catalogue_fixture.mjs";

const shots = process.env.SONDREL_SHOT_DIR;
if (shots) mkdirSync(shots, { recursive: true });

let browser;
let tour;
before(async () => {
  browser = await launchBrowser();
  tour = await startTour(browser, { theme: "light" });
  await tour.page.setViewportSize({ width: 900, height: 600 });
});
after(async () => {
  await tour?.close();
  await browser?.close();
});

// Where the focus is, and whether a ring shows on it: an outline, or the
// search field's own ring around its box.
function focusNow(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return { where: "body" };
    const drawn = (node) => {
      const style = getComputedStyle(node);
      return (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2) || style.boxShadow !== "none";
    };
    const field = element.closest(".search-field");
    const drawer = document.querySelector(".drawer");
    return {
      where: element.getAttribute("aria-label") || element.textContent.trim().slice(0, 40) || element.className,
      ring: element.matches(":focus-visible") && (drawn(element) || Boolean(field && drawn(field))),
      underDrawer: Boolean(drawer && !drawer.contains(element)),
      row: element.classList.contains("track-row"),
    };
  });
}

let step = 0;
async function press(page, key) {
  await page.keyboard.press(key);
  const focus = await focusNow(page);
  assert.notEqual(focus.where, "body", `focus on <body> after ${key}`);
  assert.equal(focus.ring, true, `no ring on ${focus.where} after ${key}`);
  assert.equal(focus.underDrawer, false, `focus under the drawer on ${focus.where}`);
  return focus;
}

// Once the drawer's slide and the like have ended.
async function picture(page, name) {
  if (!shots) return;
  await page.evaluate(() => Promise.all(document.getAnimations().map((each) => each.finished.catch(() => {}))));
  await page.screenshot({ path: join(shots, `${String(++step).padStart(2, "0")}-${name}.png`) });
}

// Tabs (or Shift+Tabs) until `reached` holds for the focused element.
async function tabTo(page, reached, { back = false, limit = 40 } = {}) {
  for (let n = 0; n < limit; n++) {
    await press(page, back ? "Shift+Tab" : "Tab");
    if (await page.evaluate(reached)) return;
  }
  assert.fail(`never reached after ${limit} presses`);
}

describe("keyboard only", () => {
  it("opens an album, downloads three ticked rows, opens their batch, plays a track and uses the drawer", async () => {
    await tour.show("history");
    const { page } = tour;
    // The search box has the focus from the start.
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("placeholder")), placeholder);
    await page.keyboard.type(link("album", ids.longAlbum));
    await press(page, "Enter");
    await page.locator(".track-row").first().waitFor({ timeout: 20000 });
    await page.locator('input[aria-busy="false"]').waitFor();

    await tabTo(page, () => document.activeElement.classList.contains("track-row"));
    await press(page, "Space");
    await press(page, "ArrowDown");
    await press(page, "Space");
    await press(page, "ArrowDown");
    await press(page, "Enter");
    await page.getByRole("button", { name: "Download 3" }).waitFor();
    await picture(page, "three-ticked");

    await tabTo(page, () => document.activeElement.textContent === "Download 3", { back: true });
    await press(page, "Enter");
    const batch = page.locator(".history-open", { hasText: "A Very Long Record Indeed" });
    await batch.waitFor({ timeout: 20000 });
    await picture(page, "downloading");

    await tabTo(page, () => document.activeElement.textContent.includes("A Very Long Record Indeed"), {
      back: true,
      limit: 80,
    });
    await press(page, "Enter");
    await page.locator(".batch-page").waitFor();
    await tabTo(page, () => document.activeElement.classList.contains("item-play"), { limit: 60 });
    await picture(page, "batch");
    await press(page, "Enter");
    await page.locator(".player-entry").waitFor();
    const opener = await focusNow(page);

    await page.keyboard.press("Control+Comma");
    await page.locator(".drawer .settings-rows").waitFor();
    const inDrawer = await focusNow(page);
    assert.deepEqual([inDrawer.ring, inDrawer.underDrawer], [true, false], `focus on ${inDrawer.where}`);
    for (let n = 0; n < 12; n++) await press(page, "Tab");
    await picture(page, "drawer");
    await press(page, "Escape");
    await page.locator(".drawer").waitFor({ state: "detached" });
    assert.equal((await focusNow(page)).where, opener.where);
    await picture(page, "drawer-closed");
  });
});
