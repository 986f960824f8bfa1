// "Remove from history" with a way back: the batch leaves the history at
// once, but the queue removes it only once the toast's "Undo" has had its
// time. Until then the history and the batch page read the queue through
// `hidingHeld`, which leaves the held batches out.

import { toastLifetimeMs } from "../../state/window/toasts";
import { realTimers, type Timers } from "../../state/window/timer";
import type { RowItem } from "../../components/track_cells";
import type { QueueView, RowBatch } from "./batch_rows";

export class HeldRemovals {
  // Held batches, with their timer; null once the queue has been asked.
  private readonly held = new Map<string, unknown>();
  private readonly listeners = new Set<(batchIds: ReadonlySet<string>) => void>();

  constructor(
    private readonly remove: (batchId: string) => Promise<boolean>,
    private readonly timers: Timers = realTimers,
    private readonly holdMs = toastLifetimeMs,
  ) {}

  has(batchId: string): boolean {
    return this.held.has(batchId);
  }

  hold(batchId: string): void {
    if (this.held.has(batchId)) return;
    this.held.set(batchId, this.timers.setTimeout(() => void this.settle(batchId), this.holdMs));
    this.tell(batchId);
  }

  undo(batchId: string): void {
    const timer = this.held.get(batchId);
    // Too late once the queue has been asked.
    if (timer === undefined || timer === null) return;
    this.timers.clearTimeout(timer);
    this.held.delete(batchId);
    this.tell(batchId);
  }

  // Asks the queue now for every held batch (the window is closing).
  flush(): void {
    for (const [batchId, timer] of this.held) if (timer !== null) void this.settle(batchId);
  }

  subscribe(listener: (batchIds: ReadonlySet<string>) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The batch stays hidden until the queue has answered, so it does not show
  // again between the request and the queue's news of its removal; a removal
  // that failed shows it again.
  private async settle(batchId: string): Promise<void> {
    const timer = this.held.get(batchId);
    if (timer === undefined || timer === null) return;
    this.timers.clearTimeout(timer);
    this.held.set(batchId, null);
    const removed = await this.remove(batchId);
    this.held.delete(batchId);
    if (!removed) this.tell(batchId);
  }

  private tell(batchId: string): void {
    const ids = new Set([batchId]);
    for (const listener of this.listeners) listener(ids);
  }
}

// The queue as it reads without the held batches; everything else it tells
// (its loaded state, YouTube's hold) passes through.
export function hidingHeld<B extends RowBatch, I extends RowItem>(
  queue: QueueView<B, I>,
  held: HeldRemovals,
): QueueView<B, I> {
  return {
    subscribeBatches: (listener) => {
      const stopQueue = queue.subscribeBatches(listener);
      const stopHeld = held.subscribe(listener);
      return () => {
        stopQueue();
        stopHeld();
      };
    },
    get loaded() {
      return queue.loaded;
    },
    get pause() {
      return queue.pause;
    },
    batches: () => queue.batches().filter((batch) => !held.has(batch.id)),
    batch: (id) => (held.has(id) ? undefined : queue.batch(id)),
    batchItems: (batchId) => queue.batchItems(batchId),
    batchOfTrack: (trackId, path) => {
      const batchId = queue.batchOfTrack(trackId, path);
      return batchId !== undefined && held.has(batchId) ? undefined : batchId;
    },
  };
}
