// What the downloads views reach beyond themselves: the rows kept from the
// queue, the player, the shell's navigation, menu and file manager, and the
// queue's operations. The views only draw; everything they do goes here.

import type { MenuEntry } from "../../state/menu";
import type { View } from "../../state/navigation";
import type { BatchRows } from "./batch_rows";
import type { Batch, QueueItem, SourceCandidate } from "./records";

export interface DownloadsPlayer {
  subscribe(listener: () => void): () => void;
  readonly current: { id: string; path?: string | null } | undefined;
  readonly playing: boolean;
  playBatch(batchId: string, fromKey?: string): void;
  toggle(): void;
}

export interface DownloadsNavigation {
  subscribe(listener: () => void): () => void;
  readonly current: View;
  navigate(view: View): void;
}

export interface DownloadsServices {
  rows: BatchRows<Batch, QueueItem>;
  player: DownloadsPlayer;
  navigation: DownloadsNavigation;
  // The batch menu; `removed` runs once the batch has left the history.
  menuFor(batch: Batch, removed: () => void): MenuEntry[];
  openMenuAt(event: MouseEvent, items: readonly MenuEntry[]): void;
  showInFolderLabel(): string;
  revealFile(path: string): void;
  revealBatch(batch: Batch): void;
  retry(key: string): void;
  pick(key: string, candidate: SourceCandidate): void;
  retryFailed(batchId: string): void;
}

// The batch page on show, if any.
export function shownBatch(navigation: DownloadsNavigation): string | null {
  const view = navigation.current;
  return view.kind === "batch" ? view.batchId : null;
}
