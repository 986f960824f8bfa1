// Stand-ins for the queue, the player and the shell that the downloads views'
// tests drive by hand.

import type { MenuEntry } from "../../state/window/menu";
import { Navigation } from "../../state/browse/navigation";
import { Versioned } from "../../changes/versioned";
import { BatchRows, type QueueView } from "./batch_rows";
import type { QueuePause } from "../../api/records";
import type { Batch, QueueItem, SourceCandidate } from "../../api/records";
import type { DownloadsPlayer, DownloadsServices } from "./services";

// A queue copy that, like the page's, replaces only the records that change.
export class FakeQueue extends Versioned implements QueueView<Batch, QueueItem> {
  loaded = true;
  pause: QueuePause | null = null;
  batchList: Batch[] = [];
  itemList: QueueItem[] = [];
  private readonly batchListeners = new Set<(batchIds: ReadonlySet<string> | null) => void>();

  subscribeBatches(listener: (batchIds: ReadonlySet<string> | null) => void) {
    this.batchListeners.add(listener);
    return () => this.batchListeners.delete(listener);
  }
  batches() {
    return this.batchList;
  }
  batch(id: string) {
    return this.batchList.find((batch) => batch.id === id);
  }
  batchItems(batchId: string) {
    return this.itemList.filter((item) => item.batchId === batchId).sort((a, b) => a.index - b.index);
  }
  batchOfTrack(trackId: string, path?: string | null) {
    return this.itemList.find((item) => (path ? item.path === path : item.track.id === trackId))?.batchId;
  }
  // Without the batches it touched, the change may have touched any.
  change(apply: () => void, batchIds: string[] | null = null) {
    apply();
    const touched = batchIds && new Set(batchIds);
    for (const listener of [...this.batchListeners]) listener(touched);
    this.publish();
  }
  setItem(key: string, changes: Partial<QueueItem>) {
    const batchId = this.itemList.find((item) => item.key === key)?.batchId ?? "";
    this.change(() => {
      this.itemList = this.itemList.map((item) => (item.key === key ? { ...item, ...changes } : item));
    }, [batchId]);
  }
  setPause(pause: QueuePause | null) {
    this.change(() => {
      this.pause = pause;
    });
  }
  setBatch(id: string, changes: Partial<Batch>) {
    this.change(() => {
      this.batchList = this.batchList.map((batch) => (batch.id === id ? { ...batch, ...changes } : batch));
    }, [id]);
  }
  remove(batchId: string) {
    this.change(() => {
      this.batchList = this.batchList.filter((batch) => batch.id !== batchId);
      this.itemList = this.itemList.filter((item) => item.batchId !== batchId);
    }, [batchId]);
  }
}

export class FakePlayer extends Versioned implements DownloadsPlayer {
  current: { id: string; path?: string } | undefined = undefined;
  playing = false;
  calls: string[] = [];

  set(changes: Partial<Pick<FakePlayer, "current" | "playing">>) {
    Object.assign(this, changes);
    this.publish();
  }
  playBatch(batchId: string, fromKey?: string) {
    this.calls.push(fromKey === undefined ? `playBatch ${batchId}` : `playBatch ${batchId} ${fromKey}`);
  }
  toggle() {
    this.calls.push("toggle");
  }
}

export function batch(id: string, createdAt: number, changes: Partial<Batch> = {}): Batch {
  return { id, source: "album:x", title: `Batch ${id}`, cover: null, createdAt, done: false, folder: `/music/${id}`, ...changes };
}

export function item(batchId: string, n: number, changes: Partial<QueueItem> = {}): QueueItem {
  return {
    key: `${batchId}:t${n}`,
    batchId,
    index: n,
    format: "mp3",
    state: "queued",
    progress: 0,
    attempts: 0,
    track: { id: `${batchId}-t${n}`, title: `Song ${n}`, artists: [{ name: "Ana" }], durationMs: 187000 },
    ...changes,
  };
}

// The cookies setting as the batch page offers it.
export class FakeCookies extends Versioned {
  value: string | undefined = "none";
  choose(browser: string) {
    this.value = browser;
    this.publish();
  }
}

export interface FakeDownloads {
  queue: FakeQueue;
  cookies: FakeCookies;
  player: FakePlayer;
  navigation: Navigation;
  services: DownloadsServices;
  // Every operation asked of the queue, the shell and the file manager.
  calls: string[];
  // The last menu opened, with the `removed` it was given.
  menus: { entries: readonly MenuEntry[]; removed: () => void }[];
}

export function fakeDownloads(batches: Batch[], items: QueueItem[]): FakeDownloads {
  const queue = new FakeQueue();
  queue.batchList = batches;
  queue.itemList = items;
  const player = new FakePlayer();
  const navigation = new Navigation();
  const calls: string[] = [];
  const menus: FakeDownloads["menus"] = [];
  const cookies = new FakeCookies();
  const services: DownloadsServices = {
    rows: new BatchRows(queue, player),
    player,
    navigation,
    menuFor: (shown, removed) => {
      const entries: MenuEntry[] = [{ label: `menu of ${shown.id}`, onSelect: () => {} }];
      menus.push({ entries, removed });
      return entries;
    },
    openMenuAt: (_, entries) => calls.push(`openMenuAt ${(entries[0] as { label: string }).label}`),
    showInFolderLabel: () => "Show in Finder",
    revealFile: (path) => calls.push(`revealFile ${path}`),
    revealBatch: (shown) => calls.push(`revealBatch ${shown.id}`),
    retry: (key) => calls.push(`retry ${key}`),
    pick: (key, candidate: SourceCandidate) => calls.push(`pick ${key} ${candidate.url}`),
    retryFailed: (batchId) => calls.push(`retryFailed ${batchId}`),
    resumeQueue: () => calls.push("resumeQueue"),
    cookies,
    now: () => Date.UTC(2026, 11, 18, 9, 0),
  };
  return { queue, cookies, player, navigation, services, calls, menus };
}
