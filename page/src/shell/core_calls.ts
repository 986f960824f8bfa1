// Everything the shell asks of the core, in one place.

import * as api from "../api/commands";
import { onEvent } from "../api/events";
import type { BatchRequest } from "../state/browse/download_action";
import type { CataloguePage, EnqueueCounts } from "../api/records";
import type { RevealBatch, RevealOutcome } from "../state/window/reveal";
import type { ThemeSetting } from "../state/window/theme";

// The desktop window opens the page with this mark; a browser pointed at
// the headless server has none.
export const insideHost = new URLSearchParams(location.search).has("window");
// The desktop window is a browser's application window, whose size the page
// keeps to the minimum.
export const inBrowserWindow = insideHost && new URLSearchParams(location.search).has("browser");

export const openLink = (text: string): Promise<CataloguePage> => api.openLink({ text });

export const enqueue = (request: BatchRequest): Promise<EnqueueCounts> => api.enqueue(request);

export const revealFile = (path: string): Promise<RevealOutcome> => api.revealFile({ path });

// The core knows a batch's folder by its id; the folder named here counts
// only for the self-test's stand-in batch.
export const revealBatch = (batch: RevealBatch): Promise<RevealOutcome> =>
  api.revealBatch({ batchId: batch.id, ...(batch.folder ? { folder: batch.folder } : {}) });

// The system clipboard through the window; a browser's own clipboard when the
// page runs without one.
export async function clipboardText(): Promise<string> {
  if (insideHost) return (await api.clipboardText()) ?? "";
  return navigator.clipboard.readText();
}

export const setWindowTheme = (theme: ThemeSetting) =>
  api.setWindowTheme({ theme }).then(() => undefined);

// Text handed to the app from outside (SONDREL_OPEN, or the link of a later
// `sondrel <link>` launch) waits in the core until taken, once.
export const takeOpenText = () => api.takeOpenText().then((text) => text ?? "");

// The core has more text to take.
export const onOpenText = (listener: () => void) => onEvent("open-text", () => listener());

export const clearPlayFolder = () => api.clearPlayFolder();

export const appVersion = () => api.appVersion();

// The licence and third-party notices beside the programs.
export const thirdPartyNotices = () => api.thirdPartyNotices();

// The system folder picker, in folder mode; null when cancelled.
export const chooseFolder = (start?: string) => api.chooseFolder({ start });

// The core opens the download folder the settings name; the page names no
// folder of its own.
export const openFolder = (_folder: string) => api.openFolder();

export const onCoreNotice = (listener: (message: string) => void) =>
  onEvent("notice", (notice) => listener(notice.message));
