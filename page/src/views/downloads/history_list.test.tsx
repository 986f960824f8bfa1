import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { batch, fakeDownloads, item, type FakeDownloads } from "./fake_downloads";
import { HistoryListView } from "./history_list";

let host: HTMLElement;
let fake: FakeDownloads;

function show(downloads: FakeDownloads) {
  fake = downloads;
  act(() => render(<HistoryListView services={fake.services} />, host));
}

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
});

afterEach(() => {
  act(() => render(null, host));
  host.remove();
});

const rowsShown = () => [...host.querySelectorAll<HTMLElement>(".history-row")];
const rowOf = (title: string) => rowsShown().find((row) => row.querySelector(".history-title-text")?.textContent === title)!;
const text = (row: Element, selector: string) => row.querySelector(selector)?.textContent ?? null;

function standard() {
  return fakeDownloads(
    [
      batch("album", 1, { title: "Night Songs", done: true, cover: "https://img.example/a.jpg" }),
      batch("podcast", 3, { title: "The Show", source: "podcast:https://feeds.example/show" }),
      batch("apple", 2, { title: "Mix", source: "apple:playlist:us:pl.1", done: true }),
      batch("typed", 0, { title: "Untitled", source: "", done: true }),
    ],
    [
      ...[1, 2, 3, 4, 5, 6, 7].map((n) => item("album", n, { state: "done", progress: 100 })),
      ...[8, 9, 10].map((n) => item("album", n, { state: "skipped", progress: 100 })),
      item("podcast", 1, { state: "downloading", progress: 50 }),
      item("podcast", 2, { state: "encoding" }),
      item("apple", 1, { state: "done", progress: 100 }),
      item("apple", 2, { state: "failed", error: "No match" }),
      item("typed", 1, { state: "cancelled" }),
    ],
  );
}

describe("the history list", () => {
  it("says so when there is nothing, and nothing at all before the queue has loaded", () => {
    const empty = fakeDownloads([], []);
    empty.queue.loaded = false;
    empty.queue.change(() => {});
    show(empty);
    expect(host.textContent).toBe("");
    act(() => empty.queue.change(() => (empty.queue.loaded = true)));
    expect(host.textContent).toBe("Your downloads will show up here.");
  });

  it("lists the batches newest first with their kind, status, badge and bar", () => {
    show(standard());
    expect(rowsShown().map((row) => text(row, ".history-title-text"))).toEqual(["The Show", "Mix", "Night Songs", "Untitled"]);

    const album = rowOf("Night Songs");
    expect(text(album, ".history-status")).toBe("Album · 7 songs");
    expect(album.querySelector(".history-bar")).toBeNull();
    expect(album.querySelector("img")?.getAttribute("loading")).toBe("lazy");
    expect(album.querySelector(".service-badge.spotify")?.getAttribute("data-tip")).toBe("Spotify");
    expect(album.querySelector(".history-open")?.getAttribute("data-tip")).toBe("Night Songs");

    const podcast = rowOf("The Show");
    expect(text(podcast, ".history-status")).toBe("Podcast · Downloading 0 of 2");
    expect(podcast.querySelector<HTMLElement>(".history-bar > span")?.style.width).toBe("70%");
    expect(podcast.querySelector(".service-badge.spotify")).not.toBeNull();

    const apple = rowOf("Mix");
    expect(text(apple, ".history-status")).toBe("Playlist · 1 song · 1 failed");
    expect(apple.querySelector(".history-status .error")?.textContent).toBe("1 song · 1 failed");
    expect(apple.querySelector(".service-badge.apple")?.getAttribute("data-tip")).toBe("Apple Music");

    const typed = rowOf("Untitled");
    expect(text(typed, ".history-status")).toBe("Cancelled");
    expect(typed.querySelector(".service-badge")).toBeNull();
    expect(typed.querySelector(".error")).toBeNull();
  });

  it("follows progress, the playing track and the page on show", () => {
    show(standard());
    act(() => fake.queue.setItem("podcast:t1", { state: "done", progress: 100 }));
    expect(text(rowOf("The Show"), ".history-status")).toBe("Podcast · Downloading 1 of 2");
    expect(rowOf("The Show").querySelector<HTMLElement>(".history-bar > span")?.style.width).toBe("98%");

    act(() => fake.player.set({ current: { id: "apple-t1" }, playing: true }));
    expect(rowOf("Mix").classList).toContain("playing");
    expect(rowOf("Mix").querySelector(".history-note")).not.toBeNull();
    act(() => fake.player.set({ playing: false }));
    expect(rowOf("Mix").classList).not.toContain("playing");

    act(() => rowOf("Night Songs").querySelector<HTMLElement>(".history-open")!.click());
    expect(fake.navigation.current).toEqual({ kind: "batch", batchId: "album" });
    expect(rowOf("Night Songs").classList).toContain("shown");
    expect(rowsShown().filter((row) => row.classList.contains("shown"))).toHaveLength(1);
  });

  it("shows YouTube's hold on the rows it keeps waiting, with Resume now", () => {
    const downloads = fakeDownloads(
      [batch("held", 2, { title: "Long List" }), batch("album", 1, { title: "Night Songs", done: true })],
      [item("held", 1, { state: "done", progress: 100 }), item("held", 2), item("album", 1, { state: "done", progress: 100 })],
    );
    show(downloads);
    act(() => downloads.queue.setPause({ reason: "bot_block", until: null }));
    const held = rowOf("Long List");
    expect(text(held, ".history-status")).toBe("Paused for a bot check");
    expect(held.querySelector(".paused")?.getAttribute("data-tip")).toBe(
      "YouTube wants to check that this computer isn’t a bot. Downloads wait until you resume them.",
    );
    expect(rowOf("Night Songs").querySelector(".history-resume")).toBeNull();
    act(() => held.querySelector<HTMLButtonElement>('[aria-label="Resume now"]')!.click());
    expect(fake.calls).toEqual(["resumeQueue"]);
    act(() => downloads.queue.setPause(null));
    expect(text(rowOf("Long List"), ".history-status")).toBe("Album · Downloading 1 of 2");
    expect(rowOf("Long List").querySelector(".history-resume")).toBeNull();
  });

  it("opens the batch's menu from a right-click and from its more button", () => {
    show(standard());
    act(() => {
      rowOf("Mix").dispatchEvent(new MouseEvent("contextmenu", { bubbles: true }));
    });
    act(() => rowOf("Night Songs").querySelector<HTMLElement>(".history-more")!.click());
    expect(fake.calls).toEqual(["openMenuAt menu of apple", "openMenuAt menu of album"]);
  });

  it("goes home after a removal only when the removed batch was on show", () => {
    show(standard());
    act(() => fake.navigation.navigate({ kind: "batch", batchId: "album" }));
    act(() => rowOf("Mix").querySelector<HTMLElement>(".history-more")!.click());
    fake.menus.at(-1)!.removed();
    expect(fake.navigation.current).toEqual({ kind: "batch", batchId: "album" });
    act(() => rowOf("Night Songs").querySelector<HTMLElement>(".history-more")!.click());
    fake.menus.at(-1)!.removed();
    expect(fake.navigation.current).toEqual({ kind: "home" });
  });

  it("drops the row of a removed batch", () => {
    show(standard());
    act(() => fake.queue.remove("apple"));
    expect(rowsShown().map((row) => text(row, ".history-title-text"))).toEqual(["The Show", "Night Songs", "Untitled"]);
  });
});

describe("a long history", () => {
  // The observer of the list's end: `reach` tells it whether the end has come
  // within reach of the visible part.
  type Watch = { seen: Element[]; callback: IntersectionObserverCallback; live: boolean };
  const observers: Watch[] = [];
  class FakeObserver {
    readonly entry: Watch;
    constructor(callback: IntersectionObserverCallback) {
      this.entry = { seen: [], callback, live: true };
      observers.push(this.entry);
    }
    observe(element: Element) {
      this.entry.seen.push(element);
    }
    disconnect() {
      this.entry.live = false;
    }
  }
  const reach = (isIntersecting: boolean) =>
    act(() => {
      for (const { seen, callback } of observers.filter((each) => each.live))
        callback(seen.map((target) => ({ target, isIntersecting }) as IntersectionObserverEntry), {} as never);
    });
  const title = (row: Element | undefined) => row?.querySelector(".history-title-text")?.textContent;

  beforeEach(() => vi.stubGlobal("IntersectionObserver", FakeObserver));
  afterEach(() => {
    vi.unstubAllGlobals();
    observers.length = 0;
  });

  it("draws a window's height of rows at once, keeps room for the rest and draws a window more as its end comes within reach", () => {
    vi.stubGlobal("innerHeight", 1000);
    const batches = Array.from({ length: 250 }, (_, n) => batch(`b${n}`, 1000 - n, { done: true }));
    show(fakeDownloads(batches, []));
    const rest = () => host.querySelector<HTMLElement>(".history-rest");
    expect([rowsShown().length, title(rowsShown()[0]), rest()?.style.height]).toEqual([17, "Batch b0", "13980px"]);

    reach(false);
    expect(rowsShown()).toHaveLength(17);
    const steps: number[] = [];
    for (let step = 0; step < 16; step++) {
      reach(true);
      steps.push(rowsShown().length);
    }
    expect(steps.slice(0, 3)).toEqual([34, 51, 68]);
    expect(steps.slice(-2)).toEqual([250, 250]);
    expect([title(rowsShown().at(-1)), rest()]).toEqual(["Batch b249", null]);
    expect(observers.filter((each) => each.live)).toHaveLength(0);
  });
});
