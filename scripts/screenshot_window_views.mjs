// Pictures of every view in the real window under a virtual display, at the
// window's smallest size and at its first size, in both themes:
// <view>-<theme>-<width>x<height>.png. The window is driven through its
// inspector and resized with xdotool, as a user would drag its corner.
//   node --experimental-websocket scripts/screenshot_window_views.mjs [folder]

import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { ids, link, startCatalogue } from "../tests/e2e/catalogue_fixture.mjs";
import { startGitHubFixture } from "../tests/e2e/github_fixture.mjs";
import { startRealWindow } from "../tests/support/real_window.mjs";
import { appBinary, dataFolder, grab, root, screen, settled, startDisplay } from "./desktop_under_xvfb.mjs";
import { layDownloads } from "./downloads_scene.mjs";

const folder = resolve(process.argv[2] ?? join(root, "build", "screenshots", "window"));
mkdirSync(folder, { recursive: true });
const sizes = [
  { width: 900, height: 600 },
  { width: screen.width, height: screen.height },
];

const opened = {
  album: link("album", ids.longAlbum),
  artist: link("artist", ids.artist),
  playlist: link("playlist", ids.playlist),
  podcast: link("episode", ids.episode),
  search: "night songs",
};
const shown = (selector) => `document.querySelector(${JSON.stringify(selector)})`;
// Clicks the element once it is there; true once it was clicked.
const click = (selector) => `((element) => (element ? (element.click(), true) : false))(${shown(selector)})`;

// What each view needs: the text opened at start, the steps from there, and
// what shows once it is drawn.
const views = {
  home: { shows: ".home", history: false },
  ...Object.fromEntries(Object.entries(opened).map(([name, open]) => [name, { open, shows: ".track-row" }])),
  history: { shows: ".history-row" },
  batch: { steps: [click(".history-open")], shows: ".batch-page .batch-row:not(.batch-head)" },
  drawer: {
    steps: [`${shown(".window")} && (document.dispatchEvent(new KeyboardEvent("keydown", { key: ",", ctrlKey: true, bubbles: true })), true)`],
    shows: ".drawer .settings-rows",
  },
  "now-playing": {
    open: opened.album,
    steps: [`${shown(".track-row")} && ${click(".round-play")}`, click(".player-entry")],
    shows: ".now-playing",
  },
  setup: { engine: false, shows: ".engine-setup-figures" },
};

function resizeWindow(display, { width, height }) {
  const result = spawnSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", "Sondrel", "windowsize", "%@", String(width), String(height)], {
    env: { ...process.env, DISPLAY: display },
    encoding: "utf8",
  });
  if (result.status !== 0) throw new Error(`xdotool could not resize the window: ${result.stderr}`);
}

async function picture(catalogue, { name, view, theme, size }) {
  const display = await startDisplay();
  const github = view.engine === false ? await startGitHubFixture() : null;
  github?.hold({ asset: true });
  const data = dataFolder({ hosts: { ...catalogue.hosts, ...github?.hosts }, settings: { theme }, engine: view.engine !== false });
  if (view.history !== false && view.engine !== false) layDownloads(data.path);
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
        SONDREL_OPEN: view.open,
        DBUS_SESSION_BUS_ADDRESS: undefined,
      },
    });
    resizeWindow(display.display, size);
    await window.waitFor(`innerWidth === ${size.width} && innerHeight === ${size.height}`);
    for (const step of view.steps ?? []) await window.waitFor(step, { timeout: 20_000 });
    await window.waitFor(shown(view.shows), { timeout: 20_000 });
    await window.waitFor("[...document.images].every((image) => image.complete)");
    await window.evaluate("Promise.all(document.getAnimations().map((each) => each.finished.catch(() => {})))");
    if (!(await settled(display.display))) throw new Error("the window did not settle");
    const out = join(folder, `${name}-${theme}-${size.width}x${size.height}.png`);
    grab(display.display, out, size);
    console.log(out);
  } finally {
    await window?.stop();
    await display.stop();
    await github?.close();
    data.remove();
  }
}

// SONDREL_VIEWS and SONDREL_THEMES (comma-separated) picture only those.
const only = process.env.SONDREL_VIEWS?.split(",");
const themes = process.env.SONDREL_THEMES?.split(",") ?? ["dark", "light"];
const catalogue = await startCatalogue();
try {
  for (const theme of themes)
    for (const size of sizes)
      for (const [name, view] of Object.entries(views))
        if (!only || only.includes(name)) await picture(catalogue, { name, view, theme, size });
} finally {
  await catalogue.close();
}
