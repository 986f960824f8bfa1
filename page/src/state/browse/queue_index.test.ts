import { describe, expect, it } from "vitest";
import { FakeQueue, rowItem } from "../../testing/fake_queue";
import { QueueIndex } from "./queue_index";

// An index following some tracks; `step` tells it of a change.
function following(...trackIds: string[]) {
  const queue = new FakeQueue();
  const index = new QueueIndex(queue);
  const step = () => index.changed();
  const heard: string[] = [];
  for (const id of trackIds) index.subscribeTrack(id, () => heard.push(id));
  return { queue, index, heard, step };
}

describe("QueueIndex", () => {
  it("tells only the row whose item moved", () => {
    const { queue, index, heard, step } = following("t1", "t2", "t3");
    queue.latest.set("t1", rowItem("t1", "downloading", 10));
    queue.latest.set("t2", rowItem("t2", "downloading", 10));
    step();
    heard.length = 0;
    queue.latest.set("t1", rowItem("t1", "downloading", 35));
    step();
    expect(heard).toEqual(["t1"]);
    expect(index.statusOf("t1").item).toMatchObject({ state: "downloading", progress: 35 });
  });

  it("keeps quiet, and answers the same record, while nothing a row shows changes", () => {
    const { queue, index, heard, step } = following("t1");
    queue.latest.set("t1", rowItem("t1", "downloading", 10));
    step();
    heard.length = 0;
    const before = index.statusOf("t1");
    queue.latest.set("t1", { ...rowItem("t1", "downloading", 10), speed: "1.2MiB/s" } as never);
    step();
    expect(heard).toEqual([]);
    expect(index.statusOf("t1")).toBe(before);
  });

  it("follows a track into another item and out of the queue", () => {
    const { queue, index, heard, step } = following("t1");
    queue.latest.set("t1", rowItem("t1", "done", 100));
    step();
    queue.latest.set("t1", { ...rowItem("t1", "queued"), key: "newer:t1" });
    step();
    expect(index.statusOf("t1").item?.key).toBe("newer:t1");
    queue.latest.delete("t1");
    step();
    expect(index.statusOf("t1")).toEqual({ item: null, path: null });
    expect(heard).toEqual(["t1", "t1", "t1"]);
  });

  it("tells a row when its saved file is recorded, and the library's followers when any comes or moves", () => {
    const { queue, index, heard, step } = following("t1");
    let libraryMoves = 0;
    index.subscribeLibrary(() => libraryMoves++);
    step();
    queue.library.set("t2", "/m/two.mp3");
    step();
    expect([heard, libraryMoves]).toEqual([[], 1]);
    queue.library.set("t1", "/m/one.mp3");
    step();
    expect([heard, libraryMoves]).toEqual([["t1"], 2]);
    queue.library.set("t1", "/m/one (2).flac");
    step();
    expect([heard, libraryMoves]).toEqual([["t1", "t1"], 3]);
    step();
    expect(libraryMoves).toBe(3);
  });

  it("stops telling a row that has gone", () => {
    const queue = new FakeQueue();
    const index = new QueueIndex(queue);
    const heard: string[] = [];
    const stop = index.subscribeTrack("t1", () => heard.push("t1"));
    stop();
    queue.latest.set("t1", rowItem("t1", "queued"));
    index.changed();
    expect(heard).toEqual([]);
  });
});
