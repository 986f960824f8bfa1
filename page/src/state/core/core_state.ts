// The app's copies of the core's stores, following the core's events once
// followCore() has been called (at start).

import { engineState, ensureEngine, loadSettings, queueSnapshot, saveSettings } from "../../api/commands";
import { onEvent, onOpen } from "../../api/events";
import { EngineStore } from "./engine";
import { historyFirstRows, QueueMirror } from "./queue";
import { SettingsStore } from "./settings";

export const queue = new QueueMirror((newest) => queueSnapshot(newest === undefined ? {} : { newest }));
export const settings = new SettingsStore(loadSettings, (patch) => saveSettings({ patch }));
export const engine = new EngineStore(engineState, (force) => ensureEngine({ force }));

function refreshAll(): void {
  // A failed refresh is retried by the next event or reconnection.
  for (const store of [queue, settings, engine]) store.refresh().catch(() => {});
}

// How long the window waits for the newest batches before it is drawn
// without them.
const historyWaitMs = 100;

// Once the newest batches are in, or after `ms` at the latest: a long
// history still being read from disk at start does not hold up the window.
function newestBatchesIn(ms: number): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(latest);
      stop();
      resolve();
    };
    const latest = setTimeout(done, ms);
    const stop = queue.subscribe(() => queue.loaded && done());
  });
}

// Answers once the settings are in (or could not be read) and, unless they
// are late, the newest batches: the window is then drawn whole at once.
// The rest of the queue and the first version check wait for `painted`.
export function followCore(painted: Promise<void>): Promise<void> {
  onEvent("queue", (delta) => queue.receive(delta));
  onEvent("settings", (record) => settings.receive(record));
  onEvent("engine", (record) => engine.receive(record));
  onEvent("resync", refreshAll);
  const historyIn = newestBatchesIn(historyWaitMs);
  void queue.start(historyFirstRows(), () => painted).catch(() => {});
  void engine.refresh().catch(() => {});
  const firstStatesIn = Promise.all([settings.refresh().catch(() => {}), historyIn]).then(() => {});
  // The first states are asked at once, not once the stream is open: the
  // stream's opening then costs no extra round trip before the history
  // shows. Whatever changed before the stream opened came in no event, so
  // the first opening checks the versions once the window is painted; a
  // reopening asks again.
  let openedBefore = false;
  onOpen(() => {
    if (openedBefore) return refreshAll();
    openedBefore = true;
    void painted.then(() => {
      for (const store of [settings, engine]) store.refresh().catch(() => {});
      queue.catchUp().catch(() => {});
    });
  });
  return firstStatesIn;
}
