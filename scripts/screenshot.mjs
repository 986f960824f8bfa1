// Pictures of the real window under a virtual display: the home view, an
// album, an artist and a search, the engine setup screen halfway through its
// download, the download history and a batch page, each in the dark and the
// light theme. Checks on the way that
// the app stays up and that closing it leaves none of its processes behind.
// The settings drawer, which opens only from the keyboard or the pointer, and
// YouTube's hold on the queue are pictured in Chromium against sondrel-server.
//   node scripts/screenshot.mjs [folder]

import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { ids, link, startCatalogue } from "../tests/e2e/catalogue_fixture.mjs";
import { startRealWindow } from "../tests/support/real_window.mjs";
import { layDownloads } from "./downloads_scene.mjs";
import { holdPictures } from "./hold_pictures.mjs";
import {
  alive,
  appBinary,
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

// A view the page reaches by clicks, once `shows` is there: the window is
// driven through its inspector, which the other pictures do without.
async function drivenPicture(catalogue, { theme, prepare, clicks = [], shows, out }) {
  const display = await startDisplay();
  const data = dataFolder({ hosts: catalogue.hosts, settings: { theme } });
  prepare(data.path);
  let window;
  try {
    window = await startRealWindow({
      binDir: dirname(appBinary()),
      dataDir: data.path,
      env: {
        DISPLAY: display.display,
        SONDREL_DOWNLOAD_DIR: join(data.path, "Music"),
        XDG_DATA_HOME: join(data.path, "xdg-data"),
        XDG_CACHE_HOME: join(data.path, "xdg-cache"),
        XDG_CONFIG_HOME: join(data.path, "xdg-config"),
        SONDREL_OPEN: undefined,
        DBUS_SESSION_BUS_ADDRESS: undefined,
      },
    });
    for (const selector of clicks) {
      const element = `document.querySelector(${JSON.stringify(selector)})`;
      await window.waitFor(element);
      await window.evaluate(`${element}.click()`);
    }
    await window.waitFor(`document.querySelector(${JSON.stringify(shows)})`);
    // Drawn, with every picture in.
    await window.waitFor("[...document.images].every((image) => image.complete)");
    await window.evaluate("new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)))");
    if (!(await settled(display.display))) throw new Error("the window did not settle");
    grab(display.display, out);
  } finally {
    await window?.stop();
    await display.stop();
    data.remove();
  }
  console.log(out);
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
        // The shortcut works once the shell is drawn.
        await page.getByPlaceholder("Paste a Spotify or Apple Music link, or search").first().waitFor();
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
    await drivenPicture(catalogue, {
      theme,
      prepare: layDownloads,
      shows: ".history-row",
      out: join(folder, `history-${theme}.png`),
    });
    await drivenPicture(catalogue, {
      theme,
      prepare: layDownloads,
      // The batch page, with the source picker of its failed search open.
      clicks: [".history-open", ".batch-page .link-button"],
      shows: ".source-picker",
      out: join(folder, `batch-${theme}.png`),
    });
  }
} finally {
  await catalogue.close();
}
await drawerPictures(themes);
await holdPictures(folder, themes);
