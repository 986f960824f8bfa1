// The download queue as track rows see it: per track id, its latest item and
// its saved file. A row follows its own track only, so that a progress tick
// of one item redraws one row; each change of the queue re-reads the tracks
// that rows follow, never the whole history. The core gathers the queue's
// changes into one event a quarter second, so eight downloads ticking
// together redraw their rows in one frame.

import type { RowItem } from "../../components/track_cells";
import { KeyedListeners } from "../../changes/keyed_listeners";

// What the page's copy of the queue answers.
export interface QueueSource {
  // The item of the track from the batch enqueued last.
  latestFor(trackId: string): RowItem | undefined;
  libraryPath(trackId: string): string | undefined;
  librarySize(): number;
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

export class QueueIndex {
  // What each followed track showed when its listeners last heard.
  private readonly shown = new Map<string, TrackStatus>();
  private readonly tracks = new KeyedListeners();
  private readonly libraryListeners = new Set<() => void>();
  private librarySize: number;

  constructor(private readonly source: QueueSource) {
    this.librarySize = source.librarySize();
  }

  // The queue changed: tells the rows whose track shows something else now,
  // and the library's followers when a saved file came, went or moved.
  changed(): void {
    let libraryMoved = this.source.librarySize() !== this.librarySize;
    this.librarySize = this.source.librarySize();
    for (const id of [...this.tracks.keys()]) {
      const before = this.shown.get(id);
      const now = this.statusOf(id);
      if (before && sameStatus(before, now)) continue;
      if (before?.path !== now.path) libraryMoved = true;
      this.shown.set(id, now);
      this.tracks.notify(id);
    }
    if (libraryMoved) for (const listener of [...this.libraryListeners]) listener();
  }

  // The same record for as long as nothing a row shows has changed.
  statusOf(trackId: string): TrackStatus {
    const item = this.source.latestFor(trackId);
    const path = this.source.libraryPath(trackId) ?? null;
    if (!item && !path) return none;
    const fresh: TrackStatus = {
      item: item ? { key: item.key, state: item.state, progress: item.progress, error: item.error } : null,
      path,
    };
    const before = this.shown.get(trackId);
    return before && sameStatus(before, fresh) ? before : fresh;
  }

  subscribeTrack(trackId: string, listener: () => void): () => void {
    if (!this.shown.has(trackId)) this.shown.set(trackId, this.statusOf(trackId));
    const remove = this.tracks.add(trackId, listener);
    return () => {
      remove();
      if (!this.tracks.has(trackId)) this.shown.delete(trackId);
    };
  }

  // Called when a saved file is recorded, replaced or forgotten.
  subscribeLibrary(listener: () => void): () => void {
    this.libraryListeners.add(listener);
    return () => this.libraryListeners.delete(listener);
  }
}
