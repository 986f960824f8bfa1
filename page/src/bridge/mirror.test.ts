import { describe, expect, it, vi } from "vitest";
import { StoreMirror, type StoreEvent } from "./mirror";

type Queue = { items: string[] };
const append = (value: Queue, change: StoreEvent<Queue> & { add?: string }) => ({
  items: [...value.items, change.add ?? ""],
});

function mirrorWith(snapshot: StoreEvent<Queue>) {
  const fetch = vi.fn(async () => snapshot);
  return { mirror: new StoreMirror<Queue>(fetch, append as never), fetch };
}

describe("StoreMirror", () => {
  it("applies whole records and changes in version order, ignoring stale ones", async () => {
    const { mirror, fetch } = mirrorWith({ version: 0, value: { items: [] } });
    mirror.receive({ version: 2, value: { items: ["a"] } });
    mirror.receive({ version: 3, base: 2, add: "b" } as never);
    mirror.receive({ version: 3, base: 2, add: "again" } as never);
    mirror.receive({ version: 1, value: { items: ["old"] } });
    expect(mirror.value).toEqual({ items: ["a", "b"] });
    expect(mirror.version).toBe(3);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("asks for a snapshot when a change does not follow its version", async () => {
    const { mirror, fetch } = mirrorWith({ version: 9, value: { items: ["x", "y"] } });
    mirror.receive({ version: 2, value: { items: ["a"] } });
    mirror.receive({ version: 5, base: 4, add: "lost" } as never);
    await vi.waitFor(() => expect(mirror.version).toBe(9));
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(mirror.value).toEqual({ items: ["x", "y"] });
  });

  it("lets only the newest snapshot request publish, never an older version", async () => {
    const answers: Array<(e: StoreEvent<Queue>) => void> = [];
    const mirror = new StoreMirror<Queue>(() => new Promise((resolve) => answers.push(resolve)));
    const first = mirror.refresh();
    const second = mirror.refresh();
    answers[1]({ version: 4, value: { items: ["new"] } });
    answers[0]({ version: 3, value: { items: ["old"] } });
    await Promise.all([first, second]);
    expect(mirror.value).toEqual({ items: ["new"] });

    mirror.receive({ version: 6, value: { items: ["six"] } });
    const late = mirror.refresh();
    answers[2]({ version: 5, value: { items: ["five"] } });
    await late;
    expect(mirror.version).toBe(6);
  });
});
