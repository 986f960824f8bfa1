// One row of figures per download batch, kept up to date from the queue and
// the player. A change touches only the rows of the batches it concerns:
// each row is a new object then and its own listeners are called, so a
// progress tick redraws one history row, not the whole history. The order
// (newest first) is published through the store's version, and only when it
// changes. The queue names the batches each change touched, so a tick reads
// one batch, not the whole history; the core gathers the downloads' reports
// into one change a quarter second.

import type { Batch } from "../../api/records";
import { KeyedListeners } from "../../changes/keyed_listeners";
import type { RowItem } from "../../components/track_cells";
import { Versioned } from "../../changes/versioned";
import {
  batchCounts,
  batchProgress,
  heldBy,
  sourceLabel,
  type BatchCounts,
  type HoldingPause,
  type SourceLabel,
} from "./batch_figures";

export type RowBatch = Pick<Batch, "id" | "source" | "createdAt" | "done">;

export interface QueueView<B extends RowBatch, I extends RowItem> {
  // Calls back after each change with the ids of the batches whose record or
  // items it touched, or null when any may have changed.
  subscribeBatches(listener: (batchIds: ReadonlySet<string> | null) => void): () => void;
  readonly loaded: boolean;
  // YouTube's hold on the queue, if any.
  readonly pause?: HoldingPause | null;
  batches(): readonly B[];
  batch(id: string): B | undefined;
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
  // The queue's hold while it keeps this batch waiting.
  held: HoldingPause | null;
}

export class BatchRows<B extends RowBatch, I extends RowItem> extends Versioned {
  // Batch ids, newest first.
  order: readonly string[] = [];
  private readonly rows = new Map<string, BatchRow<B, I>>();
  private readonly rowListeners = new KeyedListeners();
  private playingBatch: string | undefined;
  private playerSeen: { current: unknown; playing: boolean } = { current: undefined, playing: false };
  private wasLoaded = false;

  constructor(
    private readonly queue: QueueView<B, I>,
    private readonly player: PlayerView,
  ) {
    super();
    queue.subscribeBatches((batchIds) => this.takeQueue(batchIds));
    player.subscribe(() => this.playerMoved());
    this.takeQueue(null);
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

  // Reads the batches a change touched, or, for null, all of them.
  private takeQueue(batchIds: ReadonlySet<string> | null): void {
    const ids = new Set(batchIds ?? [...this.rows.keys(), ...this.queue.batches().map((batch) => batch.id)]);
    for (const id of this.notePlaying()) ids.add(id);
    const dirty = new Set<string>();
    let reorder = false;
    for (const id of ids) {
      const before = this.rows.get(id);
      if (!this.renew(id)) continue;
      dirty.add(id);
      if (before?.batch.createdAt !== this.rows.get(id)?.batch.createdAt) reorder = true;
    }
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
    // Only the mark changes: the rows' records wait for the queue's turn.
    const dirty = new Set<string>();
    for (const id of this.notePlaying()) {
      const row = this.rows.get(id);
      if (!row) continue;
      this.rows.set(id, { ...row, playing: id === this.playingBatch });
      dirty.add(id);
    }
    this.tell(dirty);
  }

  // Follows the batch of the track playing; answers the batches whose mark
  // changed.
  private notePlaying(): string[] {
    const { current, playing } = this.player;
    const now = current && playing ? this.queue.batchOfTrack(current.id, current.path) : undefined;
    if (now === this.playingBatch) return [];
    const moved = [this.playingBatch, now].filter((id): id is string => id !== undefined);
    this.playingBatch = now;
    return moved;
  }

  // Builds the batch's row from the queue; answers whether it differs from
  // the row held (a batch that has gone keeps none).
  private renew(id: string): boolean {
    const batch = this.queue.batch(id);
    if (!batch) return this.rows.delete(id);
    const row = this.rows.get(id);
    const items = this.queue.batchItems(id);
    const playing = id === this.playingBatch;
    const held = heldBy(this.queue.pause, batch, items);
    if (row && row.batch === batch && row.playing === playing && row.held === held && sameRecords(row.items, items))
      return false;
    this.rows.set(id, {
      batch,
      items,
      label: sourceLabel(batch.source),
      counts: batchCounts(items),
      progress: batchProgress(items),
      playing,
      held,
    });
    return true;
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

function sameRecords<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((record, at) => record === b[at]);
}
