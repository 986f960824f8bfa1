// Pictures of the real window under a virtual display: the home view, an
// album, an artist and a search, each in the dark and the light theme. Checks on the way that
// the app stays up and that closing it leaves none of its processes behind.
//   node scripts/screenshot.mjs [folder]

import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { ids, link, startCatalogue } from "../tests/e2e/catalogue_fixture.mjs";
import {
  alive,
  childrenOf,
  dataFolder,
  grab,
  root,
  settled,
  sleep,
  startApp,
  startDisplay,
  stopProcess,
} from "./desktop_under_xvfb.mjs";

const folder = resolve(process.argv[2] ?? join(root, "build", "screenshots"));
mkdirSync(folder, { recursive: true });

async function picture(catalogue, { theme, open, out }) {
  const display = await startDisplay();
  const data = dataFolder({ hosts: catalogue.hosts, settings: { theme } });
  try {
    const { app } = startApp({ display: display.display, data: data.path, open });
    const drawn = await settled(display.display);
    if (!alive(app.pid)) throw new Error("sondrel ended early");
    if (!drawn) throw new Error("the window showed nothing");
    grab(display.display, out);
    const children = childrenOf(app.pid);
    await stopProcess(app);
    // The web view's helper processes end once they see the app gone.
    for (const pid of children) {
      for (let i = 0; i < 50 && alive(pid); i++) await sleep(100);
      if (alive(pid)) throw new Error(`process ${pid} outlived the app`);
    }
  } finally {
    await display.stop();
    data.remove();
  }
  console.log(out);
}

const views = {
  home: undefined,
  album: link("album", ids.longAlbum),
  artist: link("artist", ids.artist),
  search: "night songs",
};
const catalogue = await startCatalogue();
try {
  for (const theme of ["dark", "light"])
    for (const [name, open] of Object.entries(views))
      await picture(catalogue, { theme, open, out: join(folder, `${name}-${theme}.png`) });
} finally {
  await catalogue.close();
}
