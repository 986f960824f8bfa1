// The page's one update state, with the host's updater behind it, and the
// sidebar's note bound to it and to the download queue.

import * as api from "../../api/commands";
import { insideHost, queue } from "../../shell/app";
import { realTimers } from "../../state/window/timer";
import { previewStorageKey, Updates } from "../../state/app/update";
import { UpdateNoteView } from "./update_note";

function storedPreview(): string | null {
  try {
    return localStorage.getItem(previewStorageKey);
  } catch {
    // A page without storage has nothing to preview.
    return null;
  }
}

export const updates = new Updates({
  updater: {
    check: () => api.updateCheck(),
    // The page waits for the verified package; its size is the host's business.
    download: () => api.updateDownload().then(() => undefined),
    install: () => api.updateInstall().then(() => undefined),
    restart: () => api.restart().then(() => undefined),
  },
  insideHost,
  queueBusy: () => queue.busy(),
  storedPreview,
  timers: realTimers,
});

export function UpdateNote() {
  return <UpdateNoteView updates={updates} queue={queue} />;
}
