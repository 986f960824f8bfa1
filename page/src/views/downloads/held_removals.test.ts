import { describe, expect, it } from "vitest";
import type { ItemState } from "../../api/records";
import { FakeClock } from "../../testing/fake_clock";
import type { QueueView } from "./batch_rows";
import { HeldRemovals, hidingHeld } from "./held_removals";

type Batch = { id: string; createdAt: number; done: boolean };
type Item = { key: string; batchId: string; state: ItemState; progress: number };

function setup() {
  const timers = new FakeClock(1_000_000);
  const asked: string[] = [];
  const answers: Array<(removed: boolean) => void> = [];
  const held = new HeldRemovals(
    (batchId) => {
      asked.push(batchId);
      return new Promise<boolean>((resolve) => answers.push(resolve));
    },
    timers,
    5000,
  );
  const told: string[] = [];
  held.subscribe((ids) => told.push(...ids));
  const batches: Batch[] = [
    { id: "a", createdAt: 2, done: true },
    { id: "b", createdAt: 1, done: true },
  ];
  const queue: QueueView<Batch, Item> = {
    subscribeBatches: () => () => {},
    loaded: true,
    pause: { reason: "rate_limited", until: 5 },
    batches: () => batches,
    batch: (id) => batches.find((batch) => batch.id === id),
    batchItems: () => [],
    batchOfTrack: () => "a",
  };
  return { timers, asked, answers, held, told, view: hidingHeld(queue, held) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve));

describe("HeldRemovals", () => {
  it("hides the batch at once and brings it back on Undo without asking the queue", () => {
    const { timers, asked, held, told, view } = setup();
    held.hold("a");
    expect([view.batches().map((batch) => batch.id), view.batch("a"), view.batchOfTrack("t")]).toEqual([["b"], undefined, undefined]);
    // What else the queue tells passes through.
    expect([view.loaded, view.pause]).toEqual([true, { reason: "rate_limited", until: 5 }]);
    held.undo("a");
    timers.runFor(10_000);
    expect([view.batches().map((batch) => batch.id), asked, told]).toEqual([["a", "b"], [], ["a", "a"]]);
  });

  it("asks the queue once the toast's time is up and keeps the batch hidden until it answers", async () => {
    const { timers, asked, answers, held, view } = setup();
    held.hold("a");
    timers.runFor(4999);
    expect(asked).toEqual([]);
    timers.runFor(1);
    expect(asked).toEqual(["a"]);
    // Too late for Undo now.
    held.undo("a");
    expect(view.batch("a")).toBeUndefined();
    answers[0](true);
    await settle();
    expect(held.has("a")).toBe(false);
  });

  it("shows the batch again when the queue could not remove it", async () => {
    const { timers, answers, held, told, view } = setup();
    held.hold("b");
    timers.runFor(5000);
    answers[0](false);
    await settle();
    expect([view.batch("b")?.id, told]).toEqual(["b", ["b", "b"]]);
  });

  it("asks for every held batch at once when the window closes", () => {
    const { asked, held } = setup();
    held.hold("a");
    held.hold("b");
    held.flush();
    expect(asked).toEqual(["a", "b"]);
  });
});
