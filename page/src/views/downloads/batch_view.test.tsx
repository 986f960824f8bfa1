import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { BatchPage } from "./batch_view";
import { batch, fakeDownloads, item, type FakeDownloads } from "./fake_downloads";
import type { SourceCandidate } from "../../api/records";

let host: HTMLElement;
let fake: FakeDownloads;

const candidate = (n: number, artists: string[], duration: number | null): SourceCandidate => ({
  url: `https://www.youtube.com/watch?v=cand${n}`,
  title: `Candidate ${n}`,
  duration,
  artists,
  album: null,
  views: null,
  provider: "youtube",
  rank: n,
});

function show(downloads: FakeDownloads, batchId = "b") {
  fake = downloads;
  act(() => render(<BatchPage batchId={batchId} services={fake.services} />, host));
}

function standard(changes: Parameters<typeof batch>[2] = {}) {
  return fakeDownloads(
    [batch("b", Date.UTC(2025, 5, 1, 12), { title: "Night Songs", source: "album:x", ...changes })],
    [
      item("b", 1, { state: "done", progress: 100, path: "/music/b/01.mp3" }),
      item("b", 2, {
        state: "failed",
        error: "No match on YouTube.",
        candidates: [candidate(1, ["Ana", "Bo"], 187), candidate(2, [], null)],
      }),
      item("b", 3, { state: "downloading", progress: 42, speed: "1.50MiB/s" }),
      item("b", 4, { state: "skipped", progress: 100, path: "/music/old/04.mp3" }),
      item("b", 5, { state: "failed", error: "The source video is no longer available." }),
      item("b", 6, { state: "cancelled" }),
      item("b", 7, { state: "queued", subfolder: "2001 - Night Songs", track: { id: "b-t7", title: "Song 7", artists: [], album: "Night Songs" } }),
    ],
  );
}

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
});

afterEach(() => {
  act(() => render(null, host));
  host.remove();
});

const rows = () => [...host.querySelectorAll<HTMLElement>(".batch-row:not(.batch-head)")];
const row = (n: number) => rows()[n - 1];
const cellText = (n: number, cell: string) => row(n).querySelector(`.${cell}`)?.textContent;
const button = (within: Element, name: string) =>
  [...within.querySelectorAll<HTMLButtonElement>("button")].find(
    (each) => each.getAttribute("aria-label") === name || each.textContent === name,
  );

describe("the batch page", () => {
  it("heads the page with the source, the title and the summary", () => {
    show(standard({ done: false }));
    expect(host.querySelector(".batch-source")?.textContent).toBe("Spotify · Album · Downloading");
    expect(host.querySelector("h1")?.textContent).toBe("Night Songs");
    expect(host.querySelector("h1")?.getAttribute("data-tip")).toBe("Night Songs");
    expect(host.querySelector(".batch-summary")?.textContent).toBe(
      "1 of 6 downloaded · 2 failed · 1 cancelled · 1 already here",
    );
    expect(host.querySelector(".batch-cover img")).toBeNull();
  });

  it("shows each item's mark, status, detail, time and action", () => {
    show(standard());
    expect(rows().map((each) => each.dataset.state)).toEqual([
      "done",
      "failed",
      "downloading",
      "skipped",
      "failed",
      "cancelled",
      "queued",
    ]);
    expect(rows().map((_, i) => cellText(i + 1, "item-state"))).toEqual([
      "Done",
      "Failed",
      "42% · 1.50MiB/s",
      "Have it",
      "Failed",
      "Cancelled",
      "Waiting",
    ]);
    expect(cellText(2, "item-detail")).toBe("No match on YouTube.");
    expect(row(2).dataset.tip).toBe("No match on YouTube.");
    expect(row(1).dataset.tip).toBeUndefined();
    expect(cellText(1, "item-detail")).toBe("Ana");
    expect(cellText(7, "item-detail")).toBe("Night Songs");
    expect(cellText(1, "item-time")).toBe("3:07");

    expect(row(1).querySelector(".mark-finished")).not.toBeNull();
    expect(row(2).querySelector(".mark-failed")).not.toBeNull();
    expect(row(3).querySelector(".batch-ring .ring-fill")?.getAttribute("stroke-dasharray")).toMatch(/^21\.12\d* 50\.3$/);
    expect(row(6).querySelector(".mark-cancelled")).not.toBeNull();
    expect(row(7).querySelector(".spinner")).not.toBeNull();

    // A saved file can be shown; failed and cancelled items retried; others have nothing.
    const actions = rows().map((each) => each.querySelector(".item-action button")?.getAttribute("aria-label") ?? null);
    expect(actions).toEqual(["Show in Finder", "Retry", null, "Show in Finder", "Retry", "Retry", null]);
    act(() => row(4).querySelector<HTMLElement>(".item-action button")!.click());
    act(() => row(6).querySelector<HTMLElement>(".item-action button")!.click());
    expect(fake.calls).toEqual(["revealFile /music/old/04.mp3", "retry b:t6"]);
  });

  it("shows what a done item's file was made from beside its status", () => {
    const source = { sourceCodec: "opus", sourceBitrate: 128_000, sourceRate: 48_000 };
    show(
      fakeDownloads(
        [batch("b", Date.UTC(2025, 5, 1, 12), { title: "Night Songs", source: "album:x" })],
        [
          item("b", 1, { state: "done", progress: 100, path: "/music/b/01.mp3", ...source }),
          item("b", 2, { state: "done", progress: 100, path: "/music/b/02.mp3" }),
          item("b", 3, { state: "encoding", ...source }),
        ],
      ),
    );
    const quality = rows().map((each) => each.querySelector<HTMLElement>(".item-quality"));
    expect(quality.map((each) => each?.textContent ?? null)).toEqual(["Opus 128 kbps → MP3 320", null, null]);
    expect(quality[0]?.dataset.tip).toBe("Opus 128 kbps · 48 kHz → MP3 320");
    expect(cellText(1, "item-state")).toBe("Done");
  });

  it("offers a pick only with candidates, and choosing one picks it and closes the picker", () => {
    show(standard());
    expect(button(row(5), "Choose a source")).toBeUndefined();
    const pick = button(row(2), "Choose a source")!;
    act(() => pick.click());
    const choices = [...host.querySelectorAll<HTMLElement>(".source-choice")];
    expect(choices.map((each) => each.textContent)).toEqual([
      "Candidate 1 · Ana · 3:07 · The track’s length",
      "Candidate 2",
    ]);
    expect(choices[0].querySelector(".source-detail")?.textContent).toBe("Ana · 3:07");
    act(() => choices[0].click());
    expect(fake.calls).toEqual(["pick b:t2 https://www.youtube.com/watch?v=cand1"]);
    expect(host.querySelector(".source-picker")).toBeNull();

    // The link opens and closes it.
    act(() => pick.click());
    expect(host.querySelector(".source-picker")).not.toBeNull();
    act(() => pick.click());
    expect(host.querySelector(".source-picker")).toBeNull();
  });

  it("plays the batch from a row, and pauses instead of restarting when one of its tracks plays", () => {
    show(standard());
    act(() => void row(3).dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    act(() => button(row(4), "Play")!.click());
    const play = host.querySelector<HTMLButtonElement>(".batch-play")!;
    act(() => play.click());
    expect(fake.player.calls).toEqual(["playBatch b b:t3", "playBatch b b:t4", "playBatch b"]);

    act(() => fake.player.set({ current: { id: "b-t4" }, playing: true }));
    expect(play.getAttribute("aria-label")).toBe("Pause");
    expect(row(4).classList).toContain("current");
    expect(row(4).querySelector(".mark-note:not(.paused)")).not.toBeNull();
    expect(button(row(4), "Play")).toBeUndefined();
    act(() => play.click());
    expect(fake.player.calls.at(-1)).toBe("toggle");

    act(() => fake.player.set({ playing: false }));
    expect(play.getAttribute("aria-label")).toBe("Play");
    expect(row(4).querySelector(".mark-note.paused")).not.toBeNull();
    act(() => play.click());
    expect(fake.player.calls.at(-1)).toBe("toggle");
  });

  it("retries the failed ones and shows the folder from the section head", () => {
    show(standard());
    act(() => button(host, "Retry failed")!.click());
    act(() => button(host.querySelector(".batch-section-head")!, "Show in Finder")!.click());
    expect(fake.calls).toEqual(["retryFailed b", "revealBatch b"]);
  });

  it.each([
    ["nothing to play or show", [], "", true, true, false],
    ["a folder to show", [], "/music/b", true, false, false],
    ["a saved file to show", [item("b", 1, { state: "done", path: "/music/x.mp3" })], "", false, false, false],
    ["a cancelled item to retry", [item("b", 1, { state: "cancelled" })], "", false, true, true],
  ])("with %s", (_, items, folder, playOff, revealOff, retryShown) => {
    show(fakeDownloads([batch("b", 1, { folder })], items));
    expect(host.querySelector<HTMLButtonElement>(".batch-play")!.disabled).toBe(playOff);
    expect(button(host.querySelector(".batch-section-head")!, "Show in Finder")!.disabled).toBe(revealOff);
    expect(!!button(host, "Retry failed")).toBe(retryShown);
  });

  it("opens the batch menu, whose removal goes home", () => {
    show(standard());
    act(() => fake.navigation.navigate({ kind: "batch", batchId: "b" }));
    act(() => button(host.querySelector(".batch-actions")!, "More")!.click());
    expect(fake.calls).toEqual(["openMenuAt menu of b"]);
    fake.menus[0].removed();
    expect(fake.navigation.current).toEqual({ kind: "home" });
  });

  it("tells why YouTube holds the batch and until when, and resumes at once on request", () => {
    show(standard({ done: false }));
    expect(host.querySelector(".pause-notice")).toBeNull();
    const until = fake.services.now() + 3_600_000;
    act(() => fake.queue.setPause({ reason: "rate_limited", until }));
    expect(host.querySelector(".batch-source")?.textContent).toBe("Spotify · Album · Paused");
    const notice = host.querySelector(".pause-notice")!;
    expect(notice.querySelector(".pause-reason")?.textContent).toBe(
      "YouTube is limiting downloads from this computer for a while.",
    );
    expect(notice.querySelector(".pause-end")?.textContent).toMatch(/^Downloads start again by themselves at /);
    expect(notice.querySelector(".cookies-picker")).toBeNull();
    act(() => button(notice, "Resume now")!.click());
    expect(fake.calls).toEqual(["resumeQueue"]);
  });

  it("offers cookies from a browser when YouTube asks for a bot check", () => {
    show(standard({ done: false }));
    act(() => fake.queue.setPause({ reason: "bot_block", until: null }));
    const notice = () => host.querySelector(".pause-notice")!;
    expect(notice().querySelector(".pause-end")?.textContent).toBe("Downloads wait until you resume them.");
    const picker = () => notice().querySelector<HTMLButtonElement>('.cookies-picker [aria-label^="Use cookies from "]')!;
    expect(picker().textContent).toBe("None");
    act(() => picker().click());
    const firefox = [...host.querySelectorAll<HTMLElement>('[role="option"]')].find((li) => li.textContent === "Firefox");
    act(() => firefox!.click());
    expect(fake.cookies.value).toBe("firefox");
    expect(picker().textContent).toBe("Firefox");
  });

  it("shows no hold on a finished batch", () => {
    show(standard({ done: true }));
    act(() => fake.queue.setPause({ reason: "bot_block", until: null }));
    expect(host.querySelector(".pause-notice")).toBeNull();
  });

  it("shows nothing once the batch has gone", () => {
    show(standard());
    act(() => fake.queue.setItem("b:t3", { progress: 60 }));
    expect(cellText(3, "item-state")).toBe("60% · 1.50MiB/s");
    act(() => fake.queue.remove("b"));
    expect(host.innerHTML).toBe("");
  });
});
