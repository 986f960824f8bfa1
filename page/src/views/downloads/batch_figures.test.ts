import { describe, expect, it } from "vitest";
import type { ItemState, QueuePause } from "../../api/records";
import { batchCounts, batchProgress, heldBy, sourceLabel, type CountedItem, type HeldItem } from "./batch_figures";
import { barWidth, batchSummary, historyStatus } from "./batch_texts";
import { pauseEnd, pausedStatus } from "./pause_texts";

describe("sourceLabel", () => {
  it.each([
    ["album:2noRn2Aes5aoNVsU6iWThc", { service: "spotify", kind: "album" }],
    ["playlist:37i9dQZF1DXcBWIGoYBM5M", { service: "spotify", kind: "playlist" }],
    ["artist:0OdUWJ0sBjDrqHygGUXeCF", { service: "spotify", kind: "artist" }],
    ["track:1AAAAAAAAAAAAAAAAAAAA1", { service: "spotify", kind: "song" }],
    ["search:night drive", { service: "spotify", kind: "searchKind" }],
    // Podcasts open through Spotify, so they carry its mark.
    ["podcast:https://feeds.example/show.rss", { service: "spotify", kind: "podcast" }],
    ["apple:album:us:1440857781", { service: "apple", kind: "album" }],
    ["apple:playlist:us:pl.u-abc", { service: "apple", kind: "playlist" }],
    ["apple:track:us:1440857790", { service: "apple", kind: "song" }],
    ["apple:artist:us:5468295", { service: "apple", kind: "artist" }],
  ])("%s", (source, label) => {
    expect(sourceLabel(source)).toEqual(label);
  });

  it.each([
    ["no source", undefined],
    ["an empty source", ""],
    ["an unknown kind", "show:abc"],
    ["an Apple source without a kind", "apple"],
    ["an Apple source of an unknown kind", "apple:station:us:1"],
    // The kind word is looked up as a key, not as any property of an object.
    ["a word that only objects know", "constructor:1"],
    ["a word that only objects know, from Apple", "apple:toString:us:1"],
  ])("%s gives no label", (_, source) => {
    expect(sourceLabel(source)).toBeNull();
  });
});

const item = (state: ItemState, progress = 0): CountedItem => ({ state, progress });
const many = (n: number, state: ItemState) => Array.from({ length: n }, () => item(state));

describe("counts and progress", () => {
  it.each<[string, CountedItem[], ReturnType<typeof batchCounts>, number]>([
    ["no items", [], { counted: 0, done: 0, failed: 0, cancelled: 0, skipped: 0 }, 1],
    [
      "ten tracks of which three were in the library",
      [...many(7, "done"), ...many(3, "skipped")],
      { counted: 7, done: 7, failed: 0, cancelled: 0, skipped: 3 },
      1,
    ],
    ["every track in the library", many(10, "skipped"), { counted: 0, done: 0, failed: 0, cancelled: 0, skipped: 10 }, 1],
    [
      "one downloading at 50 % and one encoding",
      [item("downloading", 50), item("encoding")],
      { counted: 2, done: 0, failed: 0, cancelled: 0, skipped: 0 },
      0.7,
    ],
    [
      "finished ones count whole, waiting ones nothing",
      [item("done", 100), item("failed"), item("cancelled"), item("queued"), item("matching")],
      { counted: 5, done: 1, failed: 1, cancelled: 1, skipped: 0 },
      0.6,
    ],
    [
      "skipped items leave the average alone",
      [item("downloading", 100), item("skipped", 100), item("queued")],
      { counted: 2, done: 0, failed: 0, cancelled: 0, skipped: 1 },
      0.45,
    ],
  ])("%s", (_, items, counts, progress) => {
    expect(batchCounts(items)).toEqual(counts);
    expect(batchProgress(items)).toBeCloseTo(progress, 10);
  });

  it("draws the bar to the nearest whole percent", () => {
    expect(barWidth(batchProgress([item("downloading", 50), item("encoding")]))).toBe("70%");
    expect(barWidth(1 / 3)).toBe("33%");
    expect(barWidth(0.005)).toBe("1%");
    expect(barWidth(0)).toBe("0%");
  });
});

describe("the history row's status and the page's summary", () => {
  const counts = (items: CountedItem[]) => batchCounts(items);
  it.each<[string, boolean, CountedItem[], string, boolean, string]>([
    [
      "all done, three already here",
      true,
      [...many(7, "done"), ...many(3, "skipped")],
      "7 songs",
      false,
      "7 of 7 downloaded · 3 already here",
    ],
    ["its only item cancelled", true, [item("cancelled")], "Cancelled", false, "0 of 1 downloaded · 1 cancelled"],
    ["one track done", true, [item("done", 100)], "1 song", false, "1 of 1 downloaded"],
    ["every track already here", true, many(10, "skipped"), "0 songs", false, "0 of 0 downloaded · 10 already here"],
    [
      "finished with failures and cancellations",
      true,
      [...many(4, "done"), ...many(2, "failed"), item("cancelled")],
      "4 songs · 2 failed · 1 cancelled",
      true,
      "4 of 7 downloaded · 2 failed · 1 cancelled",
    ],
    [
      "nothing done, one failed and one cancelled",
      true,
      [item("failed"), item("cancelled")],
      "Cancelled",
      true,
      "0 of 2 downloaded · 1 failed · 1 cancelled",
    ],
    ["nothing done, one failed", true, [item("failed")], "0 songs · 1 failed", true, "0 of 1 downloaded · 1 failed"],
    [
      "still running, failures are not yet an error",
      false,
      [item("done", 100), item("failed"), item("downloading", 20), item("skipped")],
      "Downloading 1 of 3",
      false,
      "1 of 3 downloaded · 1 failed · 1 already here",
    ],
    [
      "large counts are grouped",
      true,
      many(1234, "done"),
      "1,234 songs",
      false,
      "1,234 of 1,234 downloaded",
    ],
  ])("%s", (_, done, items, status, error, summary) => {
    expect(historyStatus(done, counts(items))).toEqual({ text: status, error });
    expect(batchSummary(counts(items))).toBe(summary);
  });

  it("adds what the last check of the source brought", () => {
    const items = [item("done", 100), item("done", 100), item("failed")];
    expect(historyStatus(true, counts(items), 2)).toEqual({ text: "2 songs · 1 failed · 2 new", error: true });
    expect(batchSummary(counts(items), 2)).toBe("2 of 3 downloaded · 1 failed · 2 new");
    expect(historyStatus(true, counts(items), 0).text).toBe("2 songs · 1 failed");
  });
});

describe("YouTube's hold on a batch", () => {
  const pause: QueuePause = { reason: "rate_limited", until: 5000 };
  const track = { id: "t" };
  const episode = { id: "e", direct: { url: "https://feeds.example/1.mp3", fileName: "1.mp3" } };
  it.each<[string, boolean, HeldItem[], boolean]>([
    ["a track still to fetch", false, [{ state: "done", track }, { state: "queued", track }], true],
    ["only tracks on their way", false, [{ state: "downloading", track }], false],
    ["only episodes, which come from their own hosts", false, [{ state: "queued", track: episode }], false],
    ["a finished batch", true, [{ state: "queued", track }], false],
  ])("keeps waiting a batch with %s", (_, done, items, held) => {
    expect(heldBy(pause, { done }, items)).toBe(held ? pause : null);
    expect(heldBy(null, { done }, items)).toBeNull();
  });

  it("says until when, or that it waits for the user", () => {
    const now = new Date(2026, 11, 18, 9, 0).getTime();
    const later = new Date(2026, 11, 18, 10, 0).getTime();
    const tomorrow = new Date(2026, 11, 19, 10, 0).getTime();
    const bot: QueuePause = { reason: "bot_block", until: null };
    expect(pausedStatus(bot, now)).toBe("Paused for a bot check");
    expect(pauseEnd(bot, now)).toBe("Downloads wait until you resume them.");
    const today = pausedStatus({ reason: "rate_limited", until: later }, now);
    expect(today).toMatch(/^Paused until 10:00/);
    // Another day comes with its date.
    const nextDay = pauseEnd({ reason: "rate_limited", until: tomorrow }, now);
    expect(nextDay).toMatch(/^Downloads start again by themselves at .*2026.*10:00.*\.$/);
    expect(today).not.toMatch(/2026/);
  });
});
