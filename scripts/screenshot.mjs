// Pictures of the real window under a virtual display: the home view, an
// album, an artist and a search, and the engine setup screen halfway through
// its download, each in the dark and the light theme. Checks on the way that
// the app stays up and that closing it leaves none of its processes behind.
// The settings drawer, which opens only from the keyboard or the pointer, is
// pictured in Chromium against sondrel-server.
//   node scripts/screenshot.mjs [folder]

import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { ids, link, startCatalogue } from "../tests/e2e/catalogue_fixture.mjs";
import {
  alive,
  childrenOf,
  dataFolder,
  grab,
  root,
  settled,
  screen,
  sleep,
  startApp,
  startDisplay,
  stopProcess,
} from "./desktop_under_xvfb.mjs";
import { placeEngine } from "../tests/e2e/fake_engine.mjs";
import { startGitHubFixture } from "../tests/e2e/github_fixture.mjs";
import { launchBrowser, startApp as startServer } from "../tests/e2e/harness.mjs";

const folder = resolve(process.argv[2] ?? join(root, "build", "screenshots"));
mkdirSync(folder, { recursive: true });

async function picture(catalogue, { theme, open, out, github }) {
  const display = await startDisplay();
  const data = dataFolder({
    hosts: { ...catalogue.hosts, ...github?.hosts },
    settings: { theme },
    engine: !github,
  });
  try {
    const { app } = startApp({ display: display.display, data: data.path, open });
    const drawn = await settled(display.display);
    if (!alive(app.pid)) throw new Error("sondrel ended early");
    if (!drawn) throw new Error("the window showed nothing");
    grab(display.display, out);
    const children = childrenOf(app.pid);
    await stopProcess(app);
    // The web view's helper processes end once they see the app gone, which
    // takes seconds on a busy machine.
    for (const pid of children) {
      for (let i = 0; i < 300 && alive(pid); i++) await sleep(100);
      if (alive(pid)) throw new Error(`process ${pid} outlived the app`);
    }
  } finally {
    await display.stop();
    data.remove();
  }
  console.log(out);
}

// The engine's download held at its half, so that the screen stands still.
async function setupPicture(catalogue, { theme, out }) {
  const github = await startGitHubFixture();
  github.hold({ asset: true });
  try {
    await picture(catalogue, { theme, out, github });
  } finally {
    await github.close();
  }
}

async function drawerPictures(themes) {
  const browser = await launchBrowser();
  try {
    for (const theme of themes) {
      const app = await startServer({
        prepare: (data) => {
          placeEngine(data);
          writeFileSync(join(data, "settings.json"), JSON.stringify({ theme }));
        },
      });
      const page = await browser.context.newPage();
      try {
        await page.setViewportSize(screen);
        await page.goto(`${app.url}?window`);
        await page.keyboard.press("Control+Comma");
        await page.locator(".settings-footer").getByText("yt-dlp 2026.11.01").waitFor();
        // The slide-in has ended.
        await sleep(600);
        const out = join(folder, `drawer-${theme}.png`);
        await page.screenshot({ path: out });
        console.log(out);
      } finally {
        await page.close();
        await app.stop();
      }
    }
  } finally {
    await browser.close();
  }
}

const views = {
  home: undefined,
  album: link("album", ids.longAlbum),
  artist: link("artist", ids.artist),
  search: "night songs",
};
const themes = ["dark", "light"];
const catalogue = await startCatalogue();
try {
  for (const theme of themes) {
    for (const [name, open] of Object.entries(views))
      await picture(catalogue, { theme, open, out: join(folder, `${name}-${theme}.png`) });
    await setupPicture(catalogue, { theme, out: join(folder, `setup-${theme}.png`) });
  }
} finally {
  await catalogue.close();
}
await drawerPictures(themes);
