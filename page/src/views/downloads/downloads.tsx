// The history list and the batch page as the shell places them, bound to the
// app's queue, player and shell.

import * as api from "../../api/commands";
import { errorText } from "../../api/errors";
import {
  navigation,
  openMenuAt,
  queue,
  revealBatch,
  revealFile,
  saveSettings,
  settings,
  showInFolderLabel,
  toast,
} from "../../shell/app";
import { player } from "../../state/playback/page_player";
import { uiText } from "../../strings";
import { batchMenu } from "./batch_menu";
import { BatchRows } from "./batch_rows";
import { BatchPage } from "./batch_view";
import { HeldRemovals, hidingHeld } from "./held_removals";
import { HistoryListView } from "./history_list";
import type { DownloadsServices } from "./services";

// Runs a queue operation; a failure is told in a toast. Answers whether it
// went through.
async function run(operation: () => Promise<unknown>): Promise<boolean> {
  try {
    await operation();
    return true;
  } catch (error) {
    toast(errorText(error, String(error)));
    return false;
  }
}

const removals = new HeldRemovals((batchId) => run(() => api.removeBatch({ batchId })));
addEventListener("pagehide", () => removals.flush());
const rows = new BatchRows(hidingHeld(queue, removals), player);

// Leaves the history at once; the toast's "Undo" brings it back.
async function removeBatch(batchId: string): Promise<boolean> {
  removals.hold(batchId);
  toast(uiText("removedFromHistory"), { label: uiText("undo"), run: () => removals.undo(batchId) });
  return true;
}

const menuServices = {
  batchItems: (batchId: string) => queue.batchItems(batchId),
  anyBatchDone: () => rows.anyDone(),
  playBatch: (batchId: string) => void player.playBatch(batchId),
  revealBatch: (batch: { id: string; folder?: string | null }) => void revealBatch(batch),
  showInFolderLabel,
  retryFailed: (batchId: string) => run(() => api.retryFailed({ batchId })),
  cancelBatch: (batchId: string) => run(() => api.cancelBatch({ batchId })),
  removeBatch,
  clearFinished: () => run(() => api.clearFinished()),
  checkBatch: (batchId: string) =>
    run(async () => {
      const report = await api.checkBatch({ batchId });
      toast(
        report.error
          ? uiText("checkFailed", { message: report.error })
          : uiText("syncResult", { title: report.title, n: report.added, m: report.removed }),
      );
    }),
  setKeepInSync: (batchId: string, on: boolean) => run(() => api.setKeepInSync({ batchId, on })),
};

export const downloads: DownloadsServices = {
  rows,
  player,
  navigation,
  menuFor: (batch, removed) => batchMenu(menuServices, batch, removed),
  openMenuAt,
  showInFolderLabel,
  revealFile: (path) => void revealFile(path),
  revealBatch: (batch) => void revealBatch(batch),
  retry: (key) => void run(() => api.retry({ key })),
  pick: (key, candidate) => void run(() => api.pick({ key, candidate })),
  retryFailed: (batchId) => void menuServices.retryFailed(batchId),
  resumeQueue: () => void run(() => api.resumeQueue()),
  cookies: {
    get value() {
      const chosen = settings.value?.cookiesFrom;
      return typeof chosen === "string" ? chosen : undefined;
    },
    subscribe: (listener) => settings.subscribe(listener),
    getVersion: () => settings.getVersion(),
    choose: (browser) => void saveSettings({ cookiesFrom: browser }).catch(() => {}),
  },
  now: () => Date.now(),
};

export function HistoryList() {
  return <HistoryListView services={downloads} />;
}

export function BatchView({ batchId }: { batchId: string }) {
  return <BatchPage batchId={batchId} services={downloads} />;
}
