import { describe, expect, it, vi } from "vitest";
import type { Batch, QueueDelta, QueueItem, QueueState } from "../../api/records";
import { QueueMirror } from "./queue";

function batch(id: string, createdAt = 1): Batch {
  return { id, title: id, cover: null, createdAt, done: false, folder: `/music/${id}` };
}

function item(batchId: string, trackId: string, change: Partial<QueueItem> = {}): QueueItem {
  return {
    key: `${batchId}:${trackId}`,
    batchId,
    track: { id: trackId, title: trackId, artists: [] },
    index: 0,
    format: "mp3",
    state: "queued",
    progress: 0,
    attempts: 0,
    ...change,
  };
}

function delta(version: number, change: Partial<QueueDelta> = {}): QueueDelta {
  return {
    version,
    base: version - 1,
    batches: [],
    items: [],
    removedBatches: [],
    removedItems: [],
    library: {},
    ...change,
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((ok) => (resolve = ok));
  return { promise, resolve };
}

const start: QueueState = {
  batches: [batch("b1")],
  items: [item("b1", "t1"), item("b1", "t2", { index: 1 })],
  library: { t0: "/music/old.mp3" },
};

type Answer = { version: number; value: QueueState };

// A mirror that took the whole state at `version`; `answerWith` sets what
// its later requests for the whole state get.
async function mirrorAt(version: number, state: QueueState = start) {
  let next = async (): Promise<Answer> => ({ version, value: structuredClone(state) });
  const snapshot = vi.fn(() => next());
  const mirror = new QueueMirror(snapshot);
  await mirror.refresh();
  snapshot.mockClear();
  const answerWith = (answer: () => Promise<Answer>) => (next = answer);
  return { mirror, snapshot, answerWith };
}

describe("QueueMirror", () => {
  it("lays changes over the snapshot in version order, each record in the queue's order", async () => {
    const { mirror, snapshot } = await mirrorAt(3);
    const seen = vi.fn();
    mirror.subscribe(seen);
    mirror.receive(delta(4, { items: [item("b1", "t1", { state: "downloading", progress: 40 })] }));
    mirror.receive(
      delta(5, {
        batches: [batch("b2", 9)],
        items: [item("b2", "t9"), item("b1", "t1", { state: "done", path: "/music/t1.mp3" })],
        library: { t1: "/music/t1.mp3", t0: null },
      }),
    );
    mirror.receive(delta(5, { removedItems: ["b1:t1"] })); // a repeat changes nothing
    mirror.receive(delta(6, { removedBatches: ["b1"], removedItems: ["b1:t2"] }));

    expect(snapshot).not.toHaveBeenCalled();
    expect(seen).toHaveBeenCalledTimes(3);
    expect(mirror.coreVersion).toBe(6);
    expect(mirror.batches().map((b) => b.id)).toEqual(["b2"]);
    expect(mirror.items().map((i) => [i.key, i.state])).toEqual([
      ["b1:t1", "done"],
      ["b2:t9", "queued"],
    ]);
    expect(Object.fromEntries(mirror.library)).toEqual({ t1: "/music/t1.mp3" });
  });

  it("asks for the whole state after a gap and lays the changes that came meanwhile over it", async () => {
    const { mirror, snapshot, answerWith } = await mirrorAt(3);
    const answer = deferred<Answer>();
    answerWith(() => answer.promise);

    mirror.receive(delta(6, { items: [item("b1", "t2", { state: "matching" })] })); // 4 and 5 lost
    mirror.receive(delta(7, { items: [item("b1", "t2", { state: "downloading" })] }));
    expect(snapshot).toHaveBeenCalledTimes(1);
    expect(mirror.coreVersion).toBe(3);

    answer.resolve({
      version: 5,
      value: { ...start, items: [item("b1", "t2", { state: "queued", index: 1 })] },
    });
    await vi.waitFor(() => expect(mirror.coreVersion).toBe(7));
    expect(mirror.items().map((i) => [i.key, i.state])).toEqual([["b1:t2", "downloading"]]);
    expect(snapshot).toHaveBeenCalledTimes(1);
  });

  // At start the newest batches are asked for first and the whole state
  // after the first paint, while the stream opens; each event lands once,
  // whichever comes first.
  describe("at start", () => {
    const newest: QueueState = { batches: [batch("b1")], items: [item("b1", "t1")], library: {} };
    const whole: QueueState = {
      batches: [batch("b0"), batch("b1")],
      items: [item("b0", "t0"), item("b1", "t1")],
      library: { t0: "/music/t0.mp3" },
    };
    const tick = (version: number, progress: number) =>
      delta(version, { items: [item("b1", "t1", { state: "downloading", progress })] });

    // `events` come before the answers ("first"), between them ("between") or
    // after both ("after"); the whole state is made at `wholeAt`, with what
    // the events before it carried.
    it.each([
      {
        name: "events before the first answer, older and newer than it",
        at: "first",
        wholeAt: 7,
        events: [tick(5, 10), tick(6, 20), tick(7, 30)],
      },
      { name: "events between the answers", at: "between", wholeAt: 6, events: [tick(7, 30)] },
      { name: "events after both answers", at: "after", wholeAt: 6, events: [tick(7, 30)] },
      { name: "an event repeated", at: "between", wholeAt: 6, events: [tick(7, 30), tick(7, 99)] },
    ])("$name", async ({ at, wholeAt, events }) => {
      const answers = { newest: deferred<Answer>(), whole: deferred<Answer>() };
      const snapshot = vi.fn(
        (count?: number) => (count === undefined ? answers.whole : answers.newest).promise,
      );
      const mirror = new QueueMirror(snapshot);
      const painted = deferred<void>();
      const started = mirror.start(40, () => painted.promise);
      const send = () => events.forEach((event) => mirror.receive(event));
      expect(snapshot.mock.calls).toEqual([[40]]);

      if (at === "first") send();
      answers.newest.resolve({ version: 6, value: structuredClone(newest) });
      await vi.waitFor(() => expect(mirror.loaded).toBe(true));
      expect([mirror.complete, mirror.batches().map((b) => b.id)]).toEqual([false, ["b1"]]);
      painted.resolve();
      await vi.waitFor(() => expect(snapshot).toHaveBeenCalledTimes(2));
      if (at === "between") send();
      const made = structuredClone(whole);
      if (wholeAt === 7) made.items[1] = tick(7, 30).items[0];
      answers.whole.resolve({ version: wholeAt, value: made });
      await started;
      if (at === "after") send();

      expect(snapshot.mock.calls).toEqual([[40], []]);
      expect(mirror.complete).toBe(true);
      expect(mirror.coreVersion).toBe(7);
      expect(mirror.items().map((i) => [i.key, i.progress])).toEqual([
        ["b0:t0", 0],
        ["b1:t1", 30],
      ]);
    });

    it("asks again for a whole state older than the newest batches it holds", async () => {
      const versions = [6, 2, 8];
      const snapshot = vi.fn(async () => ({ version: versions.shift()!, value: structuredClone(whole) }));
      const mirror = new QueueMirror(snapshot);
      await mirror.start(40, async () => {});
      await vi.waitFor(() => expect([mirror.complete, mirror.coreVersion]).toEqual([true, 8]));
      expect(snapshot).toHaveBeenCalledTimes(3);
    });

    it("asks for the whole state at once when the newest batches cannot be had", async () => {
      const snapshot = vi.fn(async (count?: number) => {
        if (count !== undefined) throw new Error("refused");
        return { version: 2, value: structuredClone(whole) };
      });
      const mirror = new QueueMirror(snapshot);
      await mirror.start(40, async () => {});
      expect([mirror.complete, mirror.coreVersion]).toEqual([true, 2]);
    });

    // The stream opened after the first answer was made: a copy behind the
    // core's version then fetches the whole state, unless events caught it up.
    it.each([
      { name: "behind, no event to come", events: [], fetched: 1 },
      { name: "caught up by the stream", events: [tick(4, 50)], fetched: 0 },
      { name: "level", at: 3, events: [], fetched: 0 },
    ])("checks the version once the stream is open: $name", async ({ at = 4, events, fetched }) => {
      const { mirror, snapshot, answerWith } = await mirrorAt(3);
      answerWith(async () => ({ version: at, value: { batches: [], items: [], library: {} } }));
      events.forEach((event) => mirror.receive(event));
      await mirror.catchUp();
      await vi.waitFor(() => expect(mirror.coreVersion).toBe(at));
      expect(snapshot.mock.calls).toEqual([[0], ...Array(fetched).fill([])]);
    });
  });

  it("lays a change that spans its version over it, as it is at the change's version", async () => {
    const { mirror, snapshot } = await mirrorAt(5);
    mirror.receive(delta(7, { base: 3, items: [item("b1", "t1", { state: "downloading", progress: 60 })] }));
    mirror.receive(delta(8, { base: 7, removedItems: ["b1:t2"] }));
    expect(snapshot).not.toHaveBeenCalled();
    expect(mirror.coreVersion).toBe(8);
    expect(mirror.items().map((i) => [i.key, i.progress])).toEqual([["b1:t1", 60]]);
  });

  it("ignores a whole state older than its copy", async () => {
    const { mirror, answerWith } = await mirrorAt(3);
    mirror.receive(delta(4, { items: [item("b1", "t1", { state: "done" })] }));
    answerWith(async () => ({ version: 2, value: { batches: [], items: [], library: {} } }));
    await mirror.refresh();
    expect(mirror.coreVersion).toBe(4);
    expect(mirror.item("b1:t1")?.state).toBe("done");
  });

  it("lets only the newest request for the whole state publish", async () => {
    const answers: Array<(value: Answer) => void> = [];
    const mirror = new QueueMirror(() => new Promise((resolve) => answers.push(resolve)));
    const first = mirror.refresh();
    const second = mirror.refresh();
    answers[1]({ version: 4, value: start });
    answers[0]({ version: 3, value: { batches: [], items: [], library: {} } });
    await Promise.all([first, second]);
    expect(mirror.coreVersion).toBe(4);
    expect(mirror.items()).toHaveLength(2);
  });

  it("names the batches each change touched, and none in particular after a whole new state", async () => {
    const { mirror, answerWith } = await mirrorAt(1, {
      ...start,
      batches: [batch("b1"), batch("b2")],
      items: [...start.items, item("b2", "t3")],
    });
    const heard: (string[] | null)[] = [];
    mirror.subscribeBatches((touched) => heard.push(touched && [...touched].sort()));
    const cases: [QueueDelta, string[]][] = [
      [delta(2, { items: [item("b1", "t1", { progress: 5 })] }), ["b1"]],
      [delta(3, { batches: [batch("b3", 2)], items: [item("b3", "t4")] }), ["b3"]],
      [delta(4, { removedItems: ["b2:t3"] }), ["b2"]],
      [delta(5, { removedBatches: ["b2"], library: { t1: "/music/b1/t1.mp3" } }), ["b2"]],
      [delta(6, { library: { t0: null } }), []],
    ];
    for (const [change, touched] of cases) {
      mirror.receive(change);
      expect(heard.pop()).toEqual(touched);
    }
    // A gap: the whole state comes in again.
    answerWith(async () => ({ version: 9, value: structuredClone(start) }));
    mirror.receive(delta(9, { items: [item("b1", "t2", { progress: 9 })] }));
    await vi.waitFor(() => expect(heard).toEqual([null]));
  });

  it("holds YouTube's pause from the whole state and from the changes that move it", async () => {
    const held = { reason: "rate_limited" as const, until: 5000 };
    const { mirror, answerWith } = await mirrorAt(1, { ...start, pause: held });
    expect(mirror.pause).toEqual(held);
    const heard: (string[] | null)[] = [];
    mirror.subscribeBatches((touched) => heard.push(touched && [...touched]));
    mirror.receive(delta(2, { items: [item("b1", "t1", { progress: 5 })] }));
    expect(mirror.pause).toEqual(held); // a change without it keeps it
    expect(heard.pop()).toEqual(["b1"]);
    mirror.receive(delta(3, { pause: { reason: "bot_block", until: null } }));
    expect(mirror.pause).toEqual({ reason: "bot_block", until: null });
    expect(heard.pop()).toBeNull(); // every batch it keeps waiting shows it
    mirror.receive(delta(4, { pause: null }));
    expect(mirror.pause).toBeNull();
    mirror.receive(delta(5, { pause: held }));
    // After a gap, a whole state without a hold ends the one held.
    answerWith(async () => ({ version: 9, value: structuredClone(start) }));
    mirror.receive(delta(9, { items: [item("b1", "t2", { progress: 9 })] }));
    await vi.waitFor(() => expect(mirror.coreVersion).toBe(9));
    expect(mirror.pause).toBeNull();
  });

  it("takes removals of what it never had and items of batches it does not know", async () => {
    const { mirror, snapshot } = await mirrorAt(3);
    mirror.receive(
      delta(4, { removedBatches: ["zz"], removedItems: ["zz:t1"], items: [item("new", "t5")] }),
    );
    expect(snapshot).not.toHaveBeenCalled();
    expect(mirror.batchItems("new").map((i) => i.key)).toEqual(["new:t5"]);
  });

  it("answers the views' questions about batches, tracks and work in progress", async () => {
    const { mirror } = await mirrorAt(1, {
      batches: [batch("old", 5), batch("new", 9)],
      items: [
        item("old", "t1", { index: 2, state: "done", path: "/music/old/t1.mp3" }),
        item("old", "t2", { index: 0, state: "failed" }),
        item("old", "t3", { index: 2, state: "done" }),
        item("new", "t1", { state: "done", path: "/music/new/t1.mp3" }),
        item("gone", "t4", { state: "skipped" }),
      ],
      library: {},
    });
    expect(mirror.batchItems("old").map((i) => i.key)).toEqual(["old:t2", "old:t1", "old:t3"]);
    expect(mirror.latestFor("t1")?.key).toBe("new:t1");
    expect(mirror.latestFor("t4")?.key).toBe("gone:t4");
    expect(mirror.batchOfTrack("t1", "/music/old/t1.mp3")).toBe("old");
    expect(mirror.batchOfTrack("t1", "/elsewhere.mp3")).toBe("new");
    expect(mirror.batchOfTrack("t9")).toBeUndefined();
    expect(mirror.busy()).toBe(false);
    mirror.receive(delta(2, { items: [item("old", "t2", { state: "queued" })] }));
    expect(mirror.busy()).toBe(true);
  });
});
