// The app's copies of the core's stores, following the core's events once
// followCore() has been called (at start).

import { engineState, ensureEngine, loadSettings, queueSnapshot, saveSettings } from "../api/commands";
import { onEvent, onOpen } from "../api/events";
import { EngineStore } from "./engine";
import { QueueMirror } from "./queue";
import { SettingsStore } from "./settings";

export const queue = new QueueMirror(queueSnapshot);
export const settings = new SettingsStore(loadSettings, (patch) => saveSettings({ patch }));
export const engine = new EngineStore(engineState, (force) => ensureEngine({ force }));

function refreshAll(): void {
  // A failed refresh is retried by the next event or reconnection.
  for (const store of [queue, settings, engine]) store.refresh().catch(() => {});
}

export function followCore(): void {
  onEvent("queue", (delta) => queue.receive(delta));
  onEvent("settings", (record) => settings.receive(record));
  onEvent("engine", (record) => engine.receive(record));
  onEvent("resync", refreshAll);
  // Every (re)connection may have missed changes; the stream is open before
  // the snapshots are asked, so none falls in between.
  onOpen(refreshAll);
}
