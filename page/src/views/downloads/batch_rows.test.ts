import { beforeEach, describe, expect, it } from "vitest";
import { BatchRows } from "./batch_rows";
import { batch, FakePlayer, FakeQueue, item } from "./fake_downloads";
import type { Batch, QueueItem } from "../../api/records";

let queue: FakeQueue;
let player: FakePlayer;
let rows: BatchRows<Batch, QueueItem>;
let told: string[];

beforeEach(() => {
  queue = new FakeQueue();
  queue.batchList = [batch("old", 1), batch("new", 3), batch("mid", 2), batch("tie", 2)];
  queue.itemList = ["old", "new", "mid", "tie"].flatMap((id) => [item(id, 2), item(id, 1)]);
  player = new FakePlayer();
  rows = new BatchRows(queue, player);
  told = [];
  for (const id of rows.order) rows.subscribeRow(id, () => told.push(id));
});

describe("BatchRows", () => {
  it("orders the batches newest first, keeping the queue's order among equal times", () => {
    expect(rows.order).toEqual(["new", "mid", "tie", "old"]);
    expect(rows.row("mid")?.items.map((each) => each.key)).toEqual(["mid:t1", "mid:t2"]);
    expect(rows.row("mid")?.label).toEqual({ service: "spotify", kind: "album" });
  });

  it("renews only the row whose item moved, and keeps the order's version", () => {
    const before = new Map(rows.order.map((id) => [id, rows.row(id)]));
    const version = rows.getVersion();
    queue.setItem("mid:t1", { state: "downloading", progress: 50 });
    expect(told).toEqual(["mid"]);
    expect(rows.getVersion()).toBe(version);
    for (const id of ["new", "tie", "old"]) expect(rows.row(id)).toBe(before.get(id));
    expect(rows.row("mid")).not.toBe(before.get("mid"));
    expect(rows.row("mid")?.progress).toBeCloseTo(0.225);
    expect(rows.row("mid")?.counts.counted).toBe(2);
  });

  it("renews a row whose batch record changed", () => {
    queue.setBatch("tie", { done: true });
    expect(told).toEqual(["tie"]);
    expect(rows.row("tie")?.batch.done).toBe(true);
  });

  it("re-sorts when a batch is enqueued again", () => {
    const version = rows.getVersion();
    queue.setBatch("old", { createdAt: 9 });
    expect(rows.order).toEqual(["old", "new", "mid", "tie"]);
    expect(rows.getVersion()).toBe(version + 1);
    expect(told).toEqual(["old"]);
  });

  it("adds a new batch at the top", () => {
    queue.change(() => {
      queue.batchList = [...queue.batchList, batch("fresh", 5, { source: "apple:playlist:us:pl.1" })];
      queue.itemList = [...queue.itemList, item("fresh", 1)];
    });
    expect(rows.order[0]).toBe("fresh");
    expect(rows.row("fresh")?.label).toEqual({ service: "apple", kind: "playlist" });
    expect(told).toEqual([]);
  });

  it("drops a removed batch and tells its row", () => {
    queue.remove("mid");
    expect(rows.order).toEqual(["new", "tie", "old"]);
    expect(rows.row("mid")).toBeUndefined();
    expect(told).toEqual(["mid"]);
    expect(rows.anyDone()).toBe(false);
  });

  it("takes a fresh copy of the whole queue", () => {
    queue.change(() => {
      queue.batchList = queue.batchList.map((each) => ({ ...each }));
      queue.itemList = queue.itemList.filter((each) => each.key !== "old:t2").map((each) => ({ ...each }));
    });
    expect(rows.order).toEqual(["new", "mid", "tie", "old"]);
    expect(rows.row("old")?.items.map((each) => each.key)).toEqual(["old:t1"]);
    expect(told.sort()).toEqual(["mid", "new", "old", "tie"]);
  });

  it("marks the batch whose track is playing, and follows the player only when that changes", () => {
    player.set({ current: { id: "mid-t2" }, playing: true });
    expect(told).toEqual(["mid"]);
    expect(rows.row("mid")?.playing).toBe(true);
    // Position ticks publish without a change of entry.
    player.set({});
    player.set({});
    expect(told).toEqual(["mid"]);
    player.set({ current: { id: "old-t1" } });
    expect(told).toEqual(["mid", "mid", "old"]);
    expect(rows.row("mid")?.playing).toBe(false);
    player.set({ playing: false });
    expect(rows.row("old")?.playing).toBe(false);
    expect(told).toEqual(["mid", "mid", "old", "old"]);
  });

  it("publishes once the queue has loaded, even when it is empty", () => {
    const empty = new FakeQueue();
    empty.loaded = false;
    const waiting = new BatchRows(empty, player);
    const version = waiting.getVersion();
    empty.change(() => (empty.loaded = true));
    expect(waiting.loaded).toBe(true);
    expect(waiting.getVersion()).toBe(version + 1);
    expect(waiting.order).toEqual([]);
  });
});

describe("BatchRows under a stream of progress", () => {
  it("shows each change of the queue at once", () => {
    const seen: number[] = [];
    rows.subscribeRow("mid", () => seen.push(rows.row("mid")?.items[0].progress ?? -1));
    queue.setItem("mid:t1", { state: "downloading", progress: 10 });
    queue.setItem("mid:t1", { progress: 20 });
    expect(seen).toEqual([10, 20]);
  });

  it("follows the player and the queue alike", () => {
    queue.setItem("old:t1", { state: "downloading", progress: 10 });
    player.set({ current: { id: "mid-t1" }, playing: true });
    expect(rows.row("mid")?.playing).toBe(true);
    expect(rows.row("old")?.items[0].progress).toBe(10);
  });
});
