// One row of figures per download batch, kept up to date from the queue and
// the player. A change touches only the rows of the batches it concerns:
// each row is a new object then and its own listeners are called, so a
// progress tick redraws one history row, not the whole history. The order
// (newest first) is published through the store's version, and only when it
// changes. Downloads report progress many times a second between them; the
// rows follow the queue at most once per `spacingMs`, so that the window
// redraws a few times a second rather than once per report.

import { KeyedListeners } from "../../state/keyed_listeners";
import { realTimers, type Timers } from "../../state/timer";
import { Versioned } from "../../state/versioned";
import { batchCounts, batchProgress, sourceLabel, type BatchCounts, type SourceLabel } from "./batch_figures";

export interface RowBatch {
  id: string;
  source?: string | null;
  createdAt: number;
  done: boolean;
}

export interface RowItem {
  key: string;
  batchId: string;
  state: string;
  progress: number;
}

export interface QueueView<B extends RowBatch, I extends RowItem> {
  subscribe(listener: () => void): () => void;
  readonly loaded: boolean;
  batches(): readonly B[];
  items(): readonly I[];
  // The batch's items by their position in it.
  batchItems(batchId: string): I[];
  batchOfTrack(trackId: string, path?: string | null): string | undefined;
}

export interface PlayerView {
  subscribe(listener: () => void): () => void;
  readonly current: { id: string; path?: string | null } | undefined;
  readonly playing: boolean;
}

export interface BatchRow<B, I> {
  batch: B;
  items: readonly I[];
  label: SourceLabel | null;
  counts: BatchCounts;
  progress: number;
  // The player is playing one of this batch's tracks.
  playing: boolean;
}

export class BatchRows<B extends RowBatch, I extends RowItem> extends Versioned {
  // Batch ids, newest first.
  order: readonly string[] = [];
  private readonly rows = new Map<string, BatchRow<B, I>>();
  private readonly rowListeners = new KeyedListeners();
  private readonly lastItems = new Map<string, I>();
  private playingBatch: string | undefined;
  private playerSeen: { current: unknown; playing: boolean } = { current: undefined, playing: false };
  private wasLoaded = false;
  private lastTaken = -Infinity;
  private pending: unknown = null;

  constructor(
    private readonly queue: QueueView<B, I>,
    private readonly player: PlayerView,
    private readonly timers: Timers = realTimers,
    private readonly spacingMs = 200,
  ) {
    super();
    queue.subscribe(() => this.queueMoved());
    player.subscribe(() => this.playerMoved());
    this.takeQueue();
  }

  get loaded(): boolean {
    return this.queue.loaded;
  }

  row(batchId: string): BatchRow<B, I> | undefined {
    return this.rows.get(batchId);
  }

  subscribeRow(batchId: string, listener: () => void): () => void {
    return this.rowListeners.add(batchId, listener);
  }

  // Whether any batch has finished (the menu's "clear finished" needs one).
  anyDone(): boolean {
    for (const row of this.rows.values()) if (row.batch.done) return true;
    return false;
  }

  // The first change after a quiet spell shows at once; later ones wait for
  // the rest of the spacing and are taken together.
  private queueMoved(): void {
    if (this.pending !== null) return;
    const wait = this.lastTaken + this.spacingMs - this.timers.now();
    if (wait <= 0) return this.takeQueue();
    this.pending = this.timers.setTimeout(() => {
      this.pending = null;
      this.takeQueue();
    }, wait);
  }

  private takeQueue(): void {
    this.lastTaken = this.timers.now();
    const dirty = new Set<string>();
    const changed = new Map<string, B>();
    const reorder = this.takeBatches(changed, dirty);
    this.takeItems(dirty);
    this.notePlaying(dirty);
    this.rebuild(dirty, changed);
    if (reorder) this.sort();
    this.tell(dirty);
    if (reorder || this.wasLoaded !== this.queue.loaded) {
      this.wasLoaded = this.queue.loaded;
      this.publish();
    }
  }

  private playerMoved(): void {
    const { current, playing } = this.player;
    // The player publishes its position several times a second; only a
    // change of entry or of playing matters here.
    if (current === this.playerSeen.current && playing === this.playerSeen.playing) return;
    this.playerSeen = { current, playing };
    const dirty = new Set<string>();
    this.notePlaying(dirty);
    this.rebuild(dirty, new Map());
    this.tell(dirty);
  }

  // Gathers the batches that are new or changed; answers whether the order
  // may have changed.
  private takeBatches(changed: Map<string, B>, dirty: Set<string>): boolean {
    let reorder = false;
    const seen = new Set<string>();
    for (const batch of this.queue.batches()) {
      seen.add(batch.id);
      const row = this.rows.get(batch.id);
      if (row?.batch === batch) continue;
      if (!row || row.batch.createdAt !== batch.createdAt) reorder = true;
      changed.set(batch.id, batch);
      dirty.add(batch.id);
    }
    for (const id of this.rows.keys()) {
      if (seen.has(id)) continue;
      this.rows.delete(id);
      dirty.add(id);
      reorder = true;
    }
    return reorder;
  }

  private takeItems(dirty: Set<string>): void {
    const items = this.queue.items();
    for (const item of items) {
      if (this.lastItems.get(item.key) === item) continue;
      this.lastItems.set(item.key, item);
      dirty.add(item.batchId);
    }
    if (this.lastItems.size === items.length) return;
    // Items went: rare (a batch removed, a fresh copy of the queue).
    const present = new Set(items.map((item) => item.key));
    for (const [key, item] of this.lastItems) {
      if (present.has(key)) continue;
      this.lastItems.delete(key);
      dirty.add(item.batchId);
    }
  }

  private notePlaying(dirty: Set<string>): void {
    const { current, playing } = this.player;
    const now = current && playing ? this.queue.batchOfTrack(current.id, current.path) : undefined;
    if (now === this.playingBatch) return;
    if (this.playingBatch !== undefined) dirty.add(this.playingBatch);
    if (now !== undefined) dirty.add(now);
    this.playingBatch = now;
  }

  private rebuild(dirty: Set<string>, changed: Map<string, B>): void {
    for (const id of dirty) {
      // A batch that has gone keeps no row.
      const batch = changed.get(id) ?? this.rows.get(id)?.batch;
      if (!batch) continue;
      const items = this.queue.batchItems(id);
      this.rows.set(id, {
        batch,
        items,
        label: sourceLabel(batch.source),
        counts: batchCounts(items),
        progress: batchProgress(items),
        playing: id === this.playingBatch,
      });
    }
  }

  private sort(): void {
    // A stable sort keeps the queue's order among equal times.
    const rows = [...this.rows.values()].sort((a, b) => b.batch.createdAt - a.batch.createdAt);
    this.order = rows.map((row) => row.batch.id);
  }

  private tell(dirty: Set<string>): void {
    for (const id of dirty) this.rowListeners.notify(id);
  }
}
