// Every view in both themes through axe-core: no violation that axe rates
// serious or critical (contrast, names, roles, focus order).

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { launchBrowser } from "./harness.mjs";
import { startTour, viewNames } from "./view_tour.mjs";

const require = createRequire(join(import.meta.dirname, "..", "..", "page", "package.json"));
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// What axe finds, as "rule: target" lines, for what a reviewer can act on.
async function seriousFindings(page) {
  // Evaluated through the inspector, which the page's script policy leaves alone.
  await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ["violations"] });
    return violations
      .filter((each) => each.impact === "serious" || each.impact === "critical")
      .flatMap((each) => each.nodes.map((node) => `${each.id}: ${node.target.join(" ")} (${node.failureSummary?.split("\n")[1]?.trim() ?? ""})`));
  });
  return found;
}

for (const theme of ["dark", "light"]) {
  describe(`every view in the ${theme} theme`, () => {
    let tour;
    before(async () => {
      tour = await startTour(browser, { theme });
      await tour.page.setViewportSize({ width: 1200, height: 820 });
    });
    after(async () => {
      await tour?.close();
    });
    for (const name of viewNames) {
      it(`${name} has no serious or critical accessibility violation`, async () => {
        await tour.show(name);
        assert.deepEqual(await seriousFindings(tour.page), []);
      });
    }
  });
}
