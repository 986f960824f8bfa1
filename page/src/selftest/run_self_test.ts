// The self-test on the page's real core, player, queue and shell operations.

import * as api from "../api/commands";
import { onNotice, revealBatch } from "../shell/app";
import * as core from "../shell/core_calls";
import { queue } from "../state/core/core_state";
import { player } from "../state/playback/page_player";
import type { ThemeSetting } from "../state/window/theme";
import { runScenarioWith, type ScenarioDeps } from "./scenarios";
import { selfTest } from "./self_test";

const now = () => performance.now();
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The core fetches the package whole and answers its size.
const updates: ScenarioDeps["updates"] = {
  check: () => api.updateCheck(),
  download: async (onChunk) => onChunk(await api.updateDownload()),
  install: () => api.updateInstall().then(() => undefined),
};

const scenarioDeps: ScenarioDeps = {
  openLink: (text) => api.openLink({ text }),
  player,
  onNotice,
  revealBatch,
  fetchProbe: (url, headers) => api.fetchProbe({ url, headers }),
  updates,
  setWindowTheme: (theme) => core.setWindowTheme(theme as ThemeSetting),
  windowTheme: () => api.windowTheme(),
  findSource: (track) => api.findSource({ track }),
  enqueue: (request) => api.enqueue(request),
  queue,
  engineState: async () => (await api.engineState()).value,
  sleep,
  now,
};

export function runScenario(text: string): Promise<unknown> {
  return runScenarioWith(text, scenarioDeps);
}

// False when no self-test was asked for; true once the report is written.
// `begins` is called as a requested run begins.
export function runSelfTest(begins: () => void): Promise<boolean> {
  return selfTest({
    request: () => api.selftestRequest(),
    begins,
    decode: (path) => api.decodeFile({ path }),
    encode: (source, dest, tags) => api.encodeFile({ source, dest, tags }),
    runScenario,
    writeReport: (report) => api.selftestReport({ report }).then(() => undefined),
    userAgent: navigator.userAgent,
    now,
  });
}
