import { options, render, type VNode } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { CurrentTrack, type PlayerLike } from "../state/browse/current_track";
import { FakeQueue, rowItem } from "../testing/fake_queue";
import { QueueIndex } from "../state/browse/queue_index";
import { Selection } from "../state/browse/selection";
import type { ItemState, Track } from "../api/records";
import { firstRows, TrackTable, type TableServices } from "./track_table";

class FakePlayer implements PlayerLike {
  current: { id: string } | undefined = undefined;
  loading = false;
  playing = false;
  time = 0;
  private readonly listeners = new Set<() => void>();
  subscribe(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  set(changes: Partial<FakePlayer>) {
    Object.assign(this, changes);
    this.listeners.forEach((listener) => listener());
  }
}

const tracks: Track[] = Array.from({ length: 40 }, (_, i) => ({
  id: `t${i + 1}`,
  title: `Song ${i + 1}`,
  artists: [{ name: "Ada" }],
  durationMs: 200000,
}));

let host: HTMLElement;
let source: FakeQueue;
let queue: QueueIndex;
let player: FakePlayer;
let calls: string[];
let present: string[];
let selection: Selection;
let renders: Map<string, number>;
let previousDiffed: typeof options.diffed;

function services(): TableServices {
  const current = new CurrentTrack(player);
  return {
    statusOf: (id) => queue.statusOf(id),
    subscribeStatus: (id, listener) => queue.subscribeTrack(id, listener),
    modeFor: (id) => current.modeFor(id),
    subscribeMode: (id, listener) => current.subscribeTrack(id, listener),
    retry: (key) => calls.push(`retry ${key}`),
    reveal: (path) => calls.push(`reveal ${path}`),
    revealLabel: () => "Show in Finder",
    play: (list, start) => calls.push(`play ${list.length} from ${start}`),
    inLibrary: async () => present,
    subscribeLibrary: (listener) => queue.subscribeLibrary(listener),
  };
}

function draw(table: TableServices) {
  render(
    <TrackTable
      tracks={tracks}
      selection={selection}
      onSelectionChange={(next) => {
        selection = next;
        draw(table);
      }}
      onDownload={(track) => calls.push(`download ${track.id}`)}
      services={table}
    />,
    host,
  );
}

// Sets each track's latest item (and saved files) and tells the table.
function queueHolds(items: Array<[string, ItemState, number?, string?]>, library: Record<string, string> = {}) {
  source.latest.clear();
  for (const [trackId, state, progress, error] of items) source.latest.set(trackId, rowItem(trackId, state, progress, error));
  source.library.clear();
  for (const [trackId, path] of Object.entries(library)) source.library.set(trackId, path);
  queue.changed();
}

const row = (n: number) => host.querySelectorAll<HTMLElement>(".track-row")[n - 1];
const numberState = (n: number) => row(n).querySelector<HTMLElement>(".number-cell")!.dataset.state;
const rendered = () => [...renders.entries()].filter(([, count]) => count > 0).map(([id]) => id);
const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve)));

beforeEach(async () => {
  host = document.createElement("div");
  document.body.append(host);
  source = new FakeQueue();
  queue = new QueueIndex(source);
  player = new FakePlayer();
  calls = [];
  present = [];
  selection = Selection.empty;
  renders = new Map();
  previousDiffed = options.diffed;
  // Counts each time a row's own component runs, by track id.
  options.diffed = (vnode: VNode) => {
    const type = vnode.type as { name?: string };
    if (typeof type === "function" && type.name === "TrackRowView") {
      const id = (vnode.props as Record<string, unknown> as { track: Track }).track.id;
      renders.set(id, (renders.get(id) ?? 0) + 1);
    }
    previousDiffed?.(vnode);
  };
  const table = services();
  await act(() => draw(table));
  await settle();
  renders.clear();
});

afterEach(() => {
  act(() => render(null, host));
  options.diffed = previousDiffed;
  host.remove();
});

describe("TrackTable redraws", () => {
  it("only the row whose item reported progress", async () => {
    act(() => queueHolds([["t3", "downloading", 10], ["t7", "downloading", 10]]));
    renders.clear();
    act(() => queueHolds([["t3", "downloading", 40], ["t7", "downloading", 10]]));
    expect(rendered()).toEqual(["t3"]);
    expect(row(3).querySelector('[role="progressbar"]')?.getAttribute("aria-valuenow")).toBe("40");
  });

  it("only the rows that lost or got the player, and none while the position moves", () => {
    act(() => player.set({ current: { id: "t2" }, playing: true }));
    act(() => player.set({ current: { id: "t5" } }));
    expect(rendered().sort()).toEqual(["t2", "t5"]);
    renders.clear();
    act(() => player.set({ time: 1 }));
    act(() => player.set({ time: 2 }));
    expect(rendered()).toEqual([]);
    expect([numberState(2), numberState(5)]).toEqual(["number", "note"]);
  });

  it("only the row that was ticked", () => {
    act(() => row(4).click());
    expect(rendered()).toEqual(["t4"]);
    expect(numberState(4)).toBe("selected");
  });
});

describe("TrackTable rows", () => {
  it("draw a long list's first screens at once and the rest in later frames", async () => {
    const long = Array.from({ length: 250 }, (_, i) => ({ ...tracks[0], id: `long${i}` }));
    act(() =>
      render(
        <TrackTable tracks={long} selection={Selection.empty} onSelectionChange={() => {}} onDownload={() => {}} services={services()} />,
        host,
      ),
    );
    expect(host.querySelectorAll(".track-row").length).toBe(firstRows);
    for (let frame = 0; frame < 10; frame++) await act(() => new Promise<void>((resolve) => setTimeout(resolve, 20)));
    expect(host.querySelectorAll(".track-row").length).toBe(250);
  });

  it("tick ranges with Shift and play on a double-click", () => {
    act(() => row(2).click());
    act(() => {
      row(5).dispatchEvent(new MouseEvent("click", { bubbles: true, shiftKey: true }));
    });
    expect([...selection.ids]).toEqual(["t2", "t3", "t4", "t5"]);
    act(() => {
      row(6).dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    });
    expect(calls).toEqual(["play 40 from 5"]);
  });

  it("retry a failed item from its alert button without ticking the row", () => {
    act(() => queueHolds([["t9", "failed", 0, "No match on YouTube Music"]]));
    const alert = row(9).querySelector<HTMLButtonElement>(".number-cell button")!;
    expect(alert.dataset.tip).toBe("No match on YouTube Music");
    act(() => alert.click());
    expect(calls).toEqual(["retry b:t9"]);
    expect(selection.size).toBe(0);
  });

  it("offer the saved file once the library holds it, else a download of the one track under the pointer", async () => {
    expect(row(1).querySelector(".action-cell button")).toBeNull();
    act(() => {
      row(1).dispatchEvent(new MouseEvent("mouseenter"));
    });
    const download = row(1).querySelector<HTMLButtonElement>(".action-cell button")!;
    expect(download.getAttribute("aria-label")).toBe("Download 1");
    act(() => download.click());
    present = ["t1"];
    act(() => queueHolds([["t1", "done", 100]], { t1: "/Music/One.mp3" }));
    await settle();
    const folder = row(1).querySelector<HTMLButtonElement>(".action-cell button")!;
    expect(folder.getAttribute("aria-label")).toBe("Show in Finder");
    act(() => folder.click());
    expect(calls).toEqual(["download t1", "reveal /Music/One.mp3"]);
    expect(numberState(1)).toBe("done");
  });

  it("keep one tab stop, move along with the arrows, tick with Space and Enter, and open the focused row's buttons", () => {
    const stops = () => [...host.querySelectorAll<HTMLElement>("[tabindex='0'], button:not([tabindex='-1'])")];
    const key = (target: Element, key: string, shiftKey = false) =>
      act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { key, shiftKey, bubbles: true, cancelable: true })));
    expect(stops()).toEqual([row(1)]);
    act(() => row(1).focus());
    key(row(1), "ArrowDown");
    key(document.activeElement!, "ArrowDown");
    expect(document.activeElement).toBe(row(3));
    key(row(3), " ");
    key(row(3), "ArrowDown");
    key(row(4), "Enter");
    key(row(4), "End");
    expect(document.activeElement).toBe(row(40));
    key(row(40), " ", true);
    // Shift+Space ticks the range from the row ticked last, as Shift-click does.
    expect([...selection.ids].sort()).toEqual(tracks.slice(2).map((track) => track.id).sort());
    // The focused row is the tab stop, and Tab goes on into its play and
    // download buttons; Space on a button presses it and ticks nothing.
    const [play, download] = row(40).querySelectorAll<HTMLButtonElement>("button");
    expect(stops()).toEqual([row(40), play, download]);
    expect([play.getAttribute("aria-label"), download.getAttribute("aria-label")]).toEqual(["Play", "Download 1"]);
    key(play, " ");
    act(() => play.click());
    expect(calls).toEqual(["play 40 from 39"]);
    expect(selection.has("t40")).toBe(true);
  });
});
