// The menu of a download batch, the same from the history list and from the
// batch page.

import type { Batch } from "../../api/records";
import type { MenuEntry } from "../../state/window/menu";
import { uiText } from "../../strings";
import { sourceLabel } from "./batch_figures";

export type MenuBatch = Pick<Batch, "id" | "done" | "source" | "keepInSync"> & Partial<Pick<Batch, "folder">>;

export interface MenuItemView {
  state: string;
  path?: string | null;
}

export interface BatchMenuServices {
  batchItems(batchId: string): readonly MenuItemView[];
  anyBatchDone(): boolean;
  playBatch(batchId: string): void;
  revealBatch(batch: MenuBatch): void;
  showInFolderLabel(): string;
  // The queue's operations answer whether they went through; the services
  // show a failure themselves.
  retryFailed(batchId: string): Promise<boolean>;
  cancelBatch(batchId: string): Promise<boolean>;
  removeBatch(batchId: string): Promise<boolean>;
  clearFinished(): Promise<boolean>;
  checkBatch(batchId: string): Promise<boolean>;
  setKeepInSync(batchId: string, on: boolean): Promise<boolean>;
}

// Sources that change after a download: everything but a single song or a search.
const listedKinds = new Set(["album", "playlist", "artist", "podcast"]);

export function canSync(batch: MenuBatch): boolean {
  const label = sourceLabel(batch.source ?? undefined);
  return !!label && listedKinds.has(label.kind);
}

// Whether the batch has anything to show in the file manager.
export function canReveal(batch: MenuBatch, items: readonly MenuItemView[]): boolean {
  return !!batch.folder || items.some((item) => !!item.path);
}

// `removed` runs once the batch has left the history.
export function batchMenu(
  services: BatchMenuServices,
  batch: MenuBatch,
  removed: () => void,
): MenuEntry[] {
  const items = services.batchItems(batch.id);
  const entries: MenuEntry[] = [
    {
      label: uiText("play"),
      icon: "play",
      disabled: items.length === 0,
      onSelect: () => services.playBatch(batch.id),
    },
    {
      label: services.showInFolderLabel(),
      icon: "folder",
      disabled: !canReveal(batch, items),
      onSelect: () => services.revealBatch(batch),
    },
  ];
  if (items.some((item) => item.state === "failed" || item.state === "cancelled"))
    entries.push({ label: uiText("retryFailed"), icon: "retry", onSelect: () => void services.retryFailed(batch.id) });
  if (!batch.done)
    entries.push({ label: uiText("cancel"), icon: "close", onSelect: () => void services.cancelBatch(batch.id) });
  if (canSync(batch)) {
    const kept = !!batch.keepInSync;
    entries.push(
      "separator",
      { label: uiText("checkNow"), icon: "download", onSelect: () => void services.checkBatch(batch.id) },
      {
        label: uiText("keepInSync"),
        ...(kept ? { icon: "check" as const } : {}),
        checked: kept,
        onSelect: () => void services.setKeepInSync(batch.id, !kept),
      },
    );
  }
  entries.push(
    "separator",
    {
      label: uiText("removeHistory"),
      icon: "trash",
      danger: true,
      onSelect: () => void services.removeBatch(batch.id).then((gone) => gone && removed()),
    },
    {
      label: uiText("clearFinished"),
      disabled: !services.anyBatchDone(),
      onSelect: () => void services.clearFinished(),
    },
  );
  return entries;
}
