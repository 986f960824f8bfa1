// Everything the shell asks of the core, in one place.

import { invoke, onEvent } from "../bridge/client";
import type { BatchRequest, EnqueueAnswer } from "../state/download_action";
import type { ShownPage } from "../state/navigation";
import type { RevealBatch, RevealOutcome } from "../state/reveal";
import type { EngineState } from "../state/engine_setup";
import type { ThemeSetting } from "../state/theme";

export interface ShellSettings {
  sidebar: boolean;
  theme: ThemeSetting;
  downloadDir?: string;
  format?: string;
  concurrency?: number;
  lyrics?: boolean;
}

export type { EngineState };

// The desktop window opens the page with this mark; a browser pointed at
// the headless server has none.
export const insideHost = new URLSearchParams(location.search).has("window");

export const openLink = (text: string) => invoke<ShownPage>("open_link", { text });

export const enqueue = (request: BatchRequest) => invoke<EnqueueAnswer>("enqueue", { ...request });

export const revealFile = (path: string) => invoke<RevealOutcome>("reveal_file", { path });

export const revealBatch = (batch: RevealBatch) =>
  invoke<RevealOutcome>("reveal_batch", { batchId: batch.id, folder: batch.folder ?? null });

// The system clipboard through the window; a browser's own clipboard when the
// page runs without one.
export async function clipboardText(): Promise<string> {
  if (insideHost) return String((await invoke("clipboard_text")) ?? "");
  return navigator.clipboard.readText();
}

export const setWindowTheme = (theme: ThemeSetting) =>
  invoke("set_window_theme", { theme }).then(() => undefined);

// Text handed to the app from outside (SONDREL_OPEN, or the link of a later
// `sondrel <link>` launch) waits in the core until taken, once.
export const takeOpenText = () =>
  invoke<string | null>("take_open_text", {}).then((text) => text ?? "");

// The core has more text to take.
export const onOpenText = (listener: () => void) => onEvent("open-text", () => listener());

export const ensureEngine = (force = false) => invoke("ensure_engine", { force });

export const clearPlayFolder = () => invoke("clear_play_folder", {});

export const loadSettings = () => invoke<ShellSettings>("load_settings", {});

export const saveSettings = (changes: Partial<ShellSettings>) =>
  invoke<ShellSettings>("save_settings", { changes });

export const onSettings = (listener: (settings: ShellSettings) => void) =>
  onEvent("settings", (payload) => listener(payload as ShellSettings));

export const engineState = () => invoke<EngineState>("engine_state", {});

export const onEngine = (listener: (state: EngineState) => void) =>
  onEvent("engine", (payload) => listener(payload as EngineState));

export const appVersion = () => invoke<string>("app_version", {});

// The system folder picker, in folder mode; null when cancelled.
export const chooseFolder = (start?: string) => invoke<string | null>("choose_folder", { start });

export const openFolder = (path: string) => invoke("open_path", { path });

export const onCoreNotice = (listener: (message: string) => void) =>
  onEvent("notice", (payload) => listener(String(payload)));
