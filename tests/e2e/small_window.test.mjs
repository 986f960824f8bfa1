// The window at its smallest, 900 × 600: every table keeps a readable title
// column and shows its first row without scrolling, lists stay inside the
// window, and the download button and the table's head stay in view down a
// long list.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launchBrowser } from "./harness.mjs";
import { startTour } from "./view_tour.mjs";

const smallest = { width: 900, height: 600 };

let browser;
let tour;
before(async () => {
  browser = await launchBrowser();
  tour = await startTour(browser, { theme: "dark" });
  await tour.page.setViewportSize(smallest);
});
after(async () => {
  await tour?.close();
  await browser?.close();
});

// The title column's width and whether the first row lies wholly inside the
// view area, above the player bar, with nothing scrolled.
function firstRowFigures(page, { row, title }) {
  return page.evaluate(
    ([rowSelector, titleSelector]) => {
      const area = document.querySelector(".view-area");
      const first = document.querySelector(rowSelector);
      const bounds = area.getBoundingClientRect();
      const box = first.getBoundingClientRect();
      return {
        title: Math.round(first.querySelector(titleSelector).getBoundingClientRect().width),
        inView: box.top >= bounds.top && box.bottom <= bounds.bottom,
        scrolled: area.scrollTop,
      };
    },
    [row, title],
  );
}

describe("at 900 × 600", () => {
  const tables = {
    album: { row: ".track-row", title: ".title-cell" },
    artist: { row: ".track-row", title: ".title-cell" },
    playlist: { row: ".track-row", title: ".title-cell" },
    podcast: { row: ".track-row", title: ".title-cell" },
    search: { row: ".track-row", title: ".title-cell" },
    batch: { row: ".batch-row:not(.batch-head)", title: ".item-text" },
  };
  for (const [name, cells] of Object.entries(tables)) {
    it(`the ${name} table's title column is at least 200 px and its first row is in view`, async () => {
      await tour.show(name);
      const figures = await firstRowFigures(tour.page, cells);
      assert.ok(figures.title >= 200, `title column ${figures.title} px`);
      assert.deepEqual({ inView: figures.inView, scrolled: figures.scrolled }, { inView: true, scrolled: 0 });
    });
  }

  it("the compact format picker's list opens inside the window", async () => {
    await tour.show("album");
    const { page } = tour;
    await page.locator(".section-head .dropdown-button").click();
    const list = await page.getByRole("listbox").boundingBox();
    assert.ok(list.x >= 8 && list.x + list.width <= smallest.width - 8, `list from ${list.x} to ${list.x + list.width}`);
    assert.ok(list.y + list.height <= smallest.height - 8);
    await page.keyboard.press("Escape");
  });

  it("keeps the ticks' note and the download button in view down a long album", async () => {
    await tour.show("album");
    const { page } = tour;
    const rows = page.locator(".track-row");
    for (let n = 0; n < 8; n++) await rows.nth(n).click();
    await page.locator(".view-area").evaluate((area) => area.scrollTo({ top: 3000 }));
    await page.waitForFunction(() => document.querySelector(".view-area").scrollTop > 2000);
    for (const text of ["Download 8", "8 selected"]) {
      const box = await page.getByText(text, { exact: false }).first().boundingBox();
      assert.ok(box && box.y >= 60 && box.y + box.height <= smallest.height, `${text} at ${box?.y}`);
    }
    // The table's head stays in view just under them.
    const [bar, head] = await Promise.all([".sticky-bar", ".track-head"].map((selector) => page.locator(selector).boundingBox()));
    assert.ok(Math.abs(head.y - (bar.y + bar.height)) <= 1, `head at ${head.y}, bar ends at ${bar.y + bar.height}`);
    // Ticked rows are told apart from the one under the pointer.
    await rows.nth(9).hover();
    const [ticked, hovered] = await Promise.all(
      [rows.nth(7), rows.nth(9)].map((row) => row.evaluate((element) => getComputedStyle(element).backgroundColor)),
    );
    assert.notEqual(ticked, hovered);
  });
});
