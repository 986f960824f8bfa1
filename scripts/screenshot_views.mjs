// Pictures of every view in Chromium against sondrel-server, at the window's
// smallest size and at its first size, in both themes, into one folder:
// <view>-<theme>-<width>x<height>.png.
//   node scripts/screenshot_views.mjs [folder]

import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { launchBrowser } from "../tests/e2e/harness.mjs";
import { startTour, viewNames } from "../tests/e2e/view_tour.mjs";

const folder = resolve(process.argv[2] ?? join(import.meta.dirname, "..", "build", "screenshots", "views"));
mkdirSync(folder, { recursive: true });
const sizes = [
  { width: 900, height: 600 },
  { width: 1200, height: 820 },
];

const browser = await launchBrowser();
try {
  for (const theme of ["dark", "light"]) {
    const tour = await startTour(browser, { theme });
    try {
      for (const size of sizes) {
        await tour.page.setViewportSize(size);
        for (const name of viewNames) {
          await tour.show(name);
          const out = join(folder, `${name}-${theme}-${size.width}x${size.height}.png`);
          await tour.page.screenshot({ path: out });
          console.log(out);
        }
      }
    } finally {
      await tour.close();
    }
  }
} finally {
  await browser.close();
}
