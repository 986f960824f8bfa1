// The page's copy of the download queue. Each `queue` event carries only
// what changed after its `base` version, as it is at its `version`, so it
// applies on top of any version between the two; an event whose base is
// past the copy's version (a missed one) fetches the whole state instead, and
// the events that arrive meanwhile are laid over it once it is in. At start
// the newest batches come first, so that a long history shows before the
// rest of it is in.

import type { Batch, QueueDelta, QueueItem, QueuePause, QueueState } from "../../api/records";
import { Versioned, type Unsubscribe } from "../../changes/versioned";

// Asks the core for the whole state, or with `newest` for the newest batches
// only (their items and library entries), with the state's version.
export type QueueSnapshot = (newest?: number) => Promise<{ version: number; value: QueueState }>;

// The history draws a window's height of its rows first, and as many
// batches come before the rest of the queue.
export const historyRowHeight = 60;
export const historyFirstRows = (): number => Math.max(1, Math.ceil(window.innerHeight / historyRowHeight));

// The batches a published change concerned (their record or their items), or
// null when a whole new state came in and any may have changed.
export type TouchedBatches = ReadonlySet<string> | null;

export class QueueMirror extends Versioned {
  // The core's version of this copy; -1 before the first snapshot.
  coreVersion = -1;
  // False while the copy holds only the newest batches.
  complete = false;
  // YouTube's hold on the queue's downloads, if any.
  pause: QueuePause | null = null;
  private readonly batchMap = new Map<string, Batch>();
  private readonly itemMap = new Map<string, QueueItem>();
  private readonly libraryMap = new Map<string, string>();
  private readonly keysOfBatch = new Map<string, Set<string>>();
  private readonly keysOfTrack = new Map<string, Set<string>>();
  private readonly batchListeners = new Set<(touched: TouchedBatches) => void>();
  private touched: Set<string> | null = new Set();
  private waiting: QueueDelta[] = [];
  private refreshing = false;
  private requests = 0;
  // A version the core had once the event stream was open; a copy behind it
  // may have missed changes that no event will bring.
  private floor = -1;

  constructor(private readonly snapshot: QueueSnapshot) {
    super();
  }

  // The newest batches first; after `settled` (the first paint), the whole
  // state.
  async start(newest: number, settled: () => Promise<void>): Promise<void> {
    await this.refresh(newest).catch(() => {});
    await settled();
    if (!this.complete && !this.refreshing) await this.refresh();
  }

  // The stream opened after the first requests went out: what changed in
  // between came in no event. A copy still behind the core's version then,
  // once its requests are in, fetches the whole state.
  async catchUp(): Promise<void> {
    const { version } = await this.snapshot(0);
    this.floor = Math.max(this.floor, version);
    this.fetchIfBehind();
  }

  get loaded(): boolean {
    return this.coreVersion >= 0;
  }

  receive(delta: QueueDelta): void {
    if (typeof delta?.version !== "number" || delta.version <= this.coreVersion) return;
    if (this.refreshing || delta.base > this.coreVersion) {
      this.waiting.push(delta);
      if (!this.refreshing) void this.refresh();
      return;
    }
    this.apply(delta);
    this.publish();
  }

  // Fetches the whole state, or the newest batches while the copy is not
  // complete; only the newest request may publish, and a state older than
  // the copy is ignored.
  async refresh(newest?: number): Promise<void> {
    const mine = ++this.requests;
    this.refreshing = true;
    let answer: { version: number; value: QueueState };
    try {
      answer = await (newest === undefined ? this.snapshot() : this.snapshot(newest));
    } catch (error) {
      if (mine === this.requests) this.refreshing = false;
      throw error;
    }
    if (mine !== this.requests) return;
    this.refreshing = false;
    const whole = newest === undefined;
    const fresh = answer.version >= this.coreVersion;
    if (fresh && (whole || !this.complete)) this.replace(answer.value, answer.version, whole);
    // Changes laid over the newest batches cannot be laid again over an
    // older whole state: it is asked for once more.
    const again = whole && !fresh && !this.complete;
    const waiting = this.waiting.sort((a, b) => a.version - b.version);
    this.waiting = [];
    for (const [at, delta] of waiting.entries()) {
      if (delta.version <= this.coreVersion) continue;
      if (delta.base > this.coreVersion) {
        this.waiting = waiting.slice(at);
        void this.refresh();
        break;
      }
      this.apply(delta);
    }
    this.publish();
    this.fetchIfBehind(again);
  }

  private fetchIfBehind(behind = false): void {
    if (!this.refreshing && (behind || this.coreVersion < this.floor)) this.refresh().catch(() => {});
  }

  // Called before the other listeners on each publish, with the batches the
  // change concerned: a view of many batches re-reads only those.
  subscribeBatches(listener: (touched: TouchedBatches) => void): Unsubscribe {
    this.batchListeners.add(listener);
    return () => this.batchListeners.delete(listener);
  }

  protected override publish(): void {
    const touched = this.touched;
    this.touched = new Set();
    for (const listener of [...this.batchListeners]) listener(touched);
    super.publish();
  }

  // Batches and items in the queue's order.
  batches(): Batch[] {
    return [...this.batchMap.values()];
  }
  batch(id: string): Batch | undefined {
    return this.batchMap.get(id);
  }
  items(): QueueItem[] {
    return [...this.itemMap.values()];
  }
  item(key: string): QueueItem | undefined {
    return this.itemMap.get(key);
  }
  // Track id -> the file last saved for it.
  get library(): ReadonlyMap<string, string> {
    return this.libraryMap;
  }

  // The batch's items by `index`; equal indexes keep the queue's order.
  batchItems(batchId: string): QueueItem[] {
    return this.itemsOf(this.keysOfBatch.get(batchId)).sort((a, b) => a.index - b.index);
  }

  // The item of the track whose batch was enqueued last (a missing batch
  // counts as 0; on a tie the first in the queue's order).
  latestFor(trackId: string): QueueItem | undefined {
    let latest: QueueItem | undefined;
    let latestAt = 0;
    for (const item of this.itemsOf(this.keysOfTrack.get(trackId))) {
      const at = this.batchMap.get(item.batchId)?.createdAt ?? 0;
      if (!latest || at > latestAt) {
        latest = item;
        latestAt = at;
      }
    }
    return latest;
  }

  // With a path, the batch of the item saved there; else the batch of
  // latestFor(trackId).
  batchOfTrack(trackId: string, path?: string | null): string | undefined {
    if (path) {
      for (const item of this.itemMap.values()) if (item.path === path) return item.batchId;
    }
    return this.latestFor(trackId)?.batchId;
  }

  // Some item is still being worked on.
  busy(): boolean {
    for (const item of this.itemMap.values()) if (!terminal.has(item.state)) return true;
    return false;
  }

  // The sets hold keys in the order their items entered the map, so their
  // order is the queue's.
  private itemsOf(keys: Set<string> | undefined): QueueItem[] {
    const items: QueueItem[] = [];
    for (const key of keys ?? []) {
      const item = this.itemMap.get(key);
      if (item) items.push(item);
    }
    return items;
  }

  private replace(state: QueueState, version: number, complete: boolean): void {
    this.batchMap.clear();
    this.itemMap.clear();
    this.libraryMap.clear();
    this.keysOfBatch.clear();
    this.keysOfTrack.clear();
    for (const batch of state.batches) this.batchMap.set(batch.id, batch);
    for (const item of state.items) this.putItem(item);
    for (const [id, path] of Object.entries(state.library)) this.libraryMap.set(id, path);
    this.pause = state.pause ?? null;
    this.coreVersion = version;
    this.complete = complete;
    this.touched = null;
  }

  private apply(delta: QueueDelta): void {
    // New records go to the end, as in the queue; changed ones stay put.
    for (const batch of delta.batches) {
      this.batchMap.set(batch.id, batch);
      this.touched?.add(batch.id);
    }
    for (const item of delta.items) this.putItem(item);
    // Unknown ids and keys are fine: they may have gone with a snapshot.
    for (const id of delta.removedBatches) {
      this.batchMap.delete(id);
      this.touched?.add(id);
    }
    for (const key of delta.removedItems) this.dropItem(key);
    for (const [id, path] of Object.entries(delta.library)) {
      if (path === null) this.libraryMap.delete(id);
      else this.libraryMap.set(id, path);
    }
    // The hold shows on every batch it keeps waiting.
    if (delta.pause !== undefined) {
      this.pause = delta.pause;
      this.touched = null;
    }
    this.coreVersion = delta.version;
  }

  private putItem(item: QueueItem): void {
    this.itemMap.set(item.key, item);
    this.touched?.add(item.batchId);
    indexKey(this.keysOfBatch, item.batchId, item.key);
    indexKey(this.keysOfTrack, item.track.id, item.key);
  }

  private dropItem(key: string): void {
    const item = this.itemMap.get(key);
    if (!item) return;
    this.itemMap.delete(key);
    this.touched?.add(item.batchId);
    this.keysOfBatch.get(item.batchId)?.delete(key);
    this.keysOfTrack.get(item.track.id)?.delete(key);
  }
}

const terminal = new Set(["done", "skipped", "failed", "cancelled"]);

function indexKey(index: Map<string, Set<string>>, id: string, key: string): void {
  let keys = index.get(id);
  if (!keys) index.set(id, (keys = new Set()));
  keys.add(key);
}
