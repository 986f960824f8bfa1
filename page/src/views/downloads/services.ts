// What the downloads views reach beyond themselves: the rows kept from the
// queue, the player, the shell's navigation, menu and file manager, and the
// queue's operations. The views only draw; everything they do goes here.

import type { MenuEntry } from "../../state/window/menu";
import type { View } from "../../state/browse/navigation";
import type { BatchRows } from "./batch_rows";
import type { Batch, QueueItem, SourceCandidate } from "../../api/records";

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

// The "Use cookies from" setting, offered where YouTube asks for a bot check.
export interface CookiesChoice {
  readonly value: string | undefined;
  subscribe(listener: () => void): () => void;
  getVersion(): number;
  choose(browser: string): void;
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
  // Ends YouTube's hold on the queue now.
  resumeQueue(): void;
  cookies: CookiesChoice;
  // The time the hold's end is told against.
  now(): number;
}

// The batch page on show, if any.
export function shownBatch(navigation: DownloadsNavigation): string | null {
  const view = navigation.current;
  return view.kind === "batch" ? view.batchId : null;
}
