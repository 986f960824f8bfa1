import { describe, expect, it } from "vitest";
import { latestItems, QueueIndex, type QueueItemLike, type QueueStateLike } from "./queue_index";

const item = (batchId: string, trackId: string, state = "queued", progress = 0): QueueItemLike => ({
  key: `${batchId}:${trackId}`,
  batchId,
  track: { id: trackId },
  state,
  progress,
});

function queue(items: QueueItemLike[], library: Record<string, string> = {}): QueueStateLike {
  return {
    batches: [
      { id: "old", createdAt: 100 },
      { id: "new", createdAt: 200 },
      { id: "twin", createdAt: 200 },
    ],
    items,
    library,
  };
}

describe("latestItems", () => {
  it.each<[string, QueueItemLike[], string]>([
    ["the item of the batch enqueued last", [item("new", "t"), item("old", "t")], "new:t"],
    ["a batch that is gone counts as the oldest", [item("gone", "t"), item("old", "t")], "old:t"],
    ["on a tie the earlier item", [item("twin", "t"), item("new", "t")], "twin:t"],
  ])("%s", (_, items, key) => {
    expect(latestItems(queue(items)).get("t")?.key).toBe(key);
  });
});

describe("QueueIndex", () => {
  function following(...trackIds: string[]) {
    const index = new QueueIndex();
    const heard: string[] = [];
    for (const id of trackIds) index.subscribeTrack(id, () => heard.push(id));
    return { index, heard };
  }

  it("tells only the row whose item moved", () => {
    const { index, heard } = following("t1", "t2", "t3");
    index.update(queue([item("new", "t1", "downloading", 10), item("new", "t2", "downloading", 10)]));
    heard.length = 0;
    index.update(queue([item("new", "t1", "downloading", 35), item("new", "t2", "downloading", 10)]));
    expect(heard).toEqual(["t1"]);
    expect(index.statusOf("t1").item).toMatchObject({ state: "downloading", progress: 35 });
  });

  it("keeps quiet about changes no row shows", () => {
    const { index, heard } = following("t1");
    index.update(queue([item("new", "t1", "downloading", 10)]));
    heard.length = 0;
    const before = index.statusOf("t1");
    index.update(queue([{ ...item("new", "t1", "downloading", 10), speed: "1.2MiB/s" } as QueueItemLike]));
    expect(heard).toEqual([]);
    expect(index.statusOf("t1")).toBe(before);
  });

  it("follows a track into a newer batch and out of a removed one", () => {
    const { index, heard } = following("t1");
    index.update(queue([item("old", "t1", "done", 100)]));
    index.update(queue([item("old", "t1", "done", 100), item("new", "t1", "queued")]));
    expect(index.statusOf("t1").item?.key).toBe("new:t1");
    index.update(queue([]));
    expect(index.statusOf("t1")).toEqual({ item: null, path: null });
    expect(heard).toEqual(["t1", "t1", "t1"]);
  });

  it("tells a row when its saved file is recorded, and the library's followers when any is", () => {
    const { index, heard } = following("t1");
    let libraryMoves = 0;
    index.subscribeLibrary(() => libraryMoves++);
    index.update(queue([], {}));
    index.update(queue([], { t2: "/m/two.mp3" }));
    expect([heard, libraryMoves]).toEqual([[], 1]);
    index.update(queue([], { t1: "/m/one.mp3", t2: "/m/two.mp3" }));
    expect([heard, libraryMoves]).toEqual([["t1"], 2]);
    expect(index.libraryPath("t1")).toBe("/m/one.mp3");
    index.update(queue([], { t1: "/m/one.mp3", t2: "/m/two.mp3" }));
    expect(libraryMoves).toBe(2);
  });

  it("stops telling a row that has gone", () => {
    const index = new QueueIndex();
    const heard: string[] = [];
    const stop = index.subscribeTrack("t1", () => heard.push("t1"));
    stop();
    index.update(queue([item("new", "t1")]));
    expect(heard).toEqual([]);
  });
});
