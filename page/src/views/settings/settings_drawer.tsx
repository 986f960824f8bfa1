// The settings drawer as the shell shows it, bound to the app's settings,
// engine state and host.

import { engine, navigation, saveSettings, settings, toast, updateEngine } from "../../shell/app";
import * as core from "../../shell/core_calls";
import { AppVersion, SaveFolder } from "../../state/app/settings_drawer";
import { SettingsDrawerView, type DrawerSettings, type UpdateSource } from "./settings_drawer_view";

// The page always has a core behind it, the dev server's included.
const version = new AppVersion(core.appVersion, true);

const folder = new SaveFolder({
  current: () => settings.value?.downloadDir,
  choose: core.chooseFolder,
  store: (downloadDir) => saveSettings({ downloadDir }),
  open: core.openFolder,
  failed: (message) => toast(message),
});

// The record as the drawer reads it; keys the core has not answered yet
// show their defaults.
const drawerSettings = {
  get value(): DrawerSettings | null {
    const held = settings.value;
    if (!held) return null;
    return {
      downloadDir: held.downloadDir ?? "",
      format: held.format ?? "mp3",
      concurrency: held.concurrency ?? 3,
      lyrics: held.lyrics ?? true,
      playlistFiles: held.playlistFiles ?? true,
      cookiesFrom: typeof held.cookiesFrom === "string" ? held.cookiesFrom : "none",
      removedTracks: held.removedTracks ?? "keep",
      theme: held.theme ?? "dark",
    };
  },
  subscribe: (listener: () => void) => settings.subscribe(listener),
  getVersion: () => settings.getVersion(),
};

// A failed save leaves the control showing what the store holds.
const change = (patch: Partial<DrawerSettings>) =>
  void saveSettings(patch as Parameters<typeof saveSettings>[0]).catch(() => {});

export function SettingsDrawer({ onClose, updates }: { onClose: () => void; updates: UpdateSource | null }) {
  return (
    <SettingsDrawerView
      onClose={onClose}
      settings={drawerSettings}
      change={change}
      folder={folder}
      version={version}
      engine={engine}
      updateEngine={updateEngine}
      updates={updates}
      about={() => navigation.navigate({ kind: "about" })}
    />
  );
}
