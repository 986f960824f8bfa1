// The download queue as track rows see it: per track id, its latest item and
// its saved file. A row follows its own track only, so that a progress tick
// of one item redraws one row.

import type { RowItem } from "../components/track_cells";
import { KeyedListeners } from "./keyed_listeners";

export interface QueueBatchLike {
  id: string;
  createdAt: number;
}

export interface QueueItemLike extends RowItem {
  batchId: string;
  track: { id: string };
}

export interface QueueStateLike {
  batches: readonly QueueBatchLike[];
  items: readonly QueueItemLike[];
  library: Readonly<Record<string, string>>;
}

export interface TrackStatus {
  item: RowItem | null;
  path: string | null;
}

const none: TrackStatus = { item: null, path: null };

function sameStatus(a: TrackStatus, b: TrackStatus): boolean {
  if (a.path !== b.path) return false;
  if (a.item === b.item) return true;
  if (!a.item || !b.item) return false;
  return (
    a.item.key === b.item.key &&
    a.item.state === b.item.state &&
    a.item.progress === b.item.progress &&
    (a.item.error ?? null) === (b.item.error ?? null)
  );
}

// The item of a track whose batch was enqueued last; a missing batch counts
// as the oldest, and on a tie the earlier item wins.
export function latestItems(state: QueueStateLike): Map<string, QueueItemLike> {
  const createdAt = new Map<string, number>();
  for (const batch of state.batches) createdAt.set(batch.id, batch.createdAt);
  const latest = new Map<string, QueueItemLike>();
  const latestAt = new Map<string, number>();
  for (const item of state.items) {
    const at = createdAt.get(item.batchId) ?? 0;
    const id = item.track.id;
    const before = latestAt.get(id);
    if (before === undefined || at > before) {
      latest.set(id, item);
      latestAt.set(id, at);
    }
  }
  return latest;
}

export class QueueIndex {
  private latest = new Map<string, QueueItemLike>();
  private library: Readonly<Record<string, string>> = {};
  // What each followed track showed when its listeners last heard.
  private readonly shown = new Map<string, TrackStatus>();
  private readonly tracks = new KeyedListeners();
  private readonly libraryListeners = new Set<() => void>();

  update(state: QueueStateLike): void {
    this.latest = latestItems(state);
    const libraryMoved = !sameEntries(this.library, state.library);
    this.library = state.library;
    for (const id of [...this.tracks.keys()]) {
      const before = this.shown.get(id);
      const now = this.statusOf(id);
      if (before && sameStatus(before, now)) continue;
      this.shown.set(id, now);
      this.tracks.notify(id);
    }
    if (libraryMoved) for (const listener of [...this.libraryListeners]) listener();
  }

  // The same record for as long as nothing a row shows has changed.
  statusOf(trackId: string): TrackStatus {
    const item = this.latest.get(trackId);
    const path = this.library[trackId] ?? null;
    if (!item && !path) return none;
    const fresh: TrackStatus = {
      item: item ? { key: item.key, state: item.state, progress: item.progress, error: item.error ?? null } : null,
      path,
    };
    const before = this.shown.get(trackId);
    return before && sameStatus(before, fresh) ? before : fresh;
  }

  libraryPath(trackId: string): string | undefined {
    return this.library[trackId];
  }

  subscribeTrack(trackId: string, listener: () => void): () => void {
    if (!this.shown.has(trackId)) this.shown.set(trackId, this.statusOf(trackId));
    const remove = this.tracks.add(trackId, listener);
    return () => {
      remove();
      if (!this.tracks.has(trackId)) this.shown.delete(trackId);
    };
  }

  // Called when a track's saved file is recorded, replaced or forgotten.
  subscribeLibrary(listener: () => void): () => void {
    this.libraryListeners.add(listener);
    return () => this.libraryListeners.delete(listener);
  }
}

function sameEntries(a: Readonly<Record<string, string>>, b: Readonly<Record<string, string>>): boolean {
  if (a === b) return true;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => a[key] === b[key]);
}
