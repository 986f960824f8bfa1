// Pictures of YouTube's hold on the queue in Chromium against sondrel-server:
// the held history row and the batch page's notice, for a rate limit and a
// bot check, in both themes, at the window's first size and its smallest.
//   node scripts/hold_pictures.mjs [folder]

import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser, startApp } from "../tests/e2e/harness.mjs";
import { layHeldDownloads } from "./downloads_scene.mjs";

const sizes = [
  { width: 1200, height: 820 },
  { width: 900, height: 600 },
];

export async function holdPictures(folder, themes = ["dark", "light"]) {
  mkdirSync(folder, { recursive: true });
  const browser = await launchBrowser();
  try {
    for (const reason of ["rate_limited", "bot_block"])
      for (const theme of themes) {
        const app = await startApp({
          prepare: (data) => {
            layHeldDownloads(data, reason);
            const settings = join(data, "settings.json");
            writeFileSync(settings, JSON.stringify({ ...JSON.parse(readFileSync(settings, "utf8")), theme }));
          },
        });
        const page = await browser.context.newPage();
        await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
        try {
          for (const size of sizes) {
            await page.setViewportSize(size);
            await page.goto(`${app.url}?window`);
            await page.locator(".history-row .paused").first().waitFor();
            await page.locator(".history-row .history-open").first().click();
            await page.locator(".pause-notice").waitFor();
            await page.waitForFunction(() => [...document.images].every((image) => image.complete));
            await page.mouse.move(0, size.height - 1);
            const out = join(folder, `hold-${reason}-${theme}-${size.width}x${size.height}.png`);
            await page.screenshot({ path: out });
            console.log(out);
          }
        } finally {
          await page.close();
          await app.stop();
        }
      }
  } finally {
    await browser.close();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href)
  await holdPictures(resolve(process.argv[2] ?? join(process.cwd(), "build", "screenshots")));
