import { describe, expect, it } from "vitest";
import { playButton, ringDash, rowMark } from "./batch_marks";
import {
  batchWhen,
  candidateParts,
  itemDetail,
  itemStatus,
  type DetailItem,
  type StatusItem,
} from "./batch_texts";
import type { ItemState } from "../../api/records";

describe("an item's status", () => {
  it.each<[StatusItem, string]>([
    [{ state: "downloading", progress: 42, speed: "1.50MiB/s" }, "42% · 1.50MiB/s"],
    [{ state: "downloading", progress: 0 }, "0%"],
    [{ state: "downloading", progress: 7, speed: "" }, "7%"],
    [{ state: "failed", progress: 0, speed: "ignored" }, "Failed"],
    [{ state: "queued", progress: 0 }, "Waiting"],
    [{ state: "matching", progress: 0 }, "Finding"],
    [{ state: "encoding", progress: 0 }, "Encoding"],
    [{ state: "done", progress: 100 }, "Done"],
    [{ state: "skipped", progress: 100 }, "Have it"],
    [{ state: "cancelled", progress: 0 }, "Cancelled"],
  ])("%j reads %s", (item, text) => {
    expect(itemStatus(item)).toBe(text);
  });
});

describe("the line under an item's title", () => {
  const track = { album: "Night Songs", artists: [{ name: "Ana" }, { name: "Bo" }] };
  it.each<[string, DetailItem, string]>([
    ["a failure shows why", { state: "failed", error: "No match on YouTube.", track }, "No match on YouTube."],
    ["a failure without a message shows the artists", { state: "failed", track }, "Ana, Bo"],
    ["an old error on a requeued item is not shown", { state: "queued", error: "The connection dropped. Retrying…", track }, "Ana, Bo"],
    ["a discography item shows its album", { state: "done", subfolder: "2001 - Night Songs", track }, "Night Songs"],
    [
      "a discography item without an album shows the artists",
      { state: "done", subfolder: "Singles", track: { artists: track.artists } },
      "Ana, Bo",
    ],
    ["any other item shows the artists", { state: "done", track }, "Ana, Bo"],
    ["no artists, nothing", { state: "done", track: {} }, ""],
  ])("%s", (_, item, text) => {
    expect(itemDetail(item)).toBe(text);
  });
});

describe("a candidate in the picker", () => {
  it.each([
    [{ title: "Song (Official Audio)", artists: ["Ana", "Bo"], duration: 187 }, "Song (Official Audio)", "Ana · 3:07"],
    [{ title: "Song", artists: [], duration: 187 }, "Song", "3:07"],
    [{ title: "Song", artists: ["Ana"], duration: null }, "Song", "Ana"],
    [{ title: "Song", duration: 0 }, "Song", ""],
  ])("%j", (candidate, title, detail) => {
    expect(candidateParts(candidate)).toEqual({ title, detail, offset: "", far: false });
  });

  it.each<[number | null, number | null, string, boolean]>([
    [187, 187_000, "The track’s length", false],
    [189, 187_400, "2 s longer than the track", false],
    [172, 187_000, "15 s shorter than the track", false],
    [171, 187_000, "16 s shorter than the track", true],
    [367, 187_000, "3:00 longer than the track", true],
    [null, 187_000, "", false],
    [187, null, "", false],
  ])("%s s against a track of %s ms: %s", (duration, trackMs, offset, far) => {
    expect(candidateParts({ title: "Song", duration }, trackMs)).toMatchObject({ offset, far });
  });
});

describe("the row's first cell", () => {
  it.each<[ItemState, number, boolean, boolean, ReturnType<typeof rowMark>]>([
    ["downloading", 40, false, false, { kind: "ring", progress: 40 }],
    ["encoding", 0, false, false, { kind: "ring", progress: 100 }],
    ["queued", 0, false, false, { kind: "waiting" }],
    ["matching", 0, false, false, { kind: "waiting" }],
    ["failed", 0, false, false, { kind: "failed" }],
    ["cancelled", 0, false, false, { kind: "cancelled" }],
    ["done", 100, false, false, { kind: "done" }],
    ["skipped", 100, false, false, { kind: "done" }],
    // The player's current entry shows the note whatever its download does.
    ["downloading", 40, true, true, { kind: "note", paused: false }],
    ["done", 100, true, false, { kind: "note", paused: true }],
  ])("%s at %d, current %s, playing %s", (state, progress, current, playing, mark) => {
    expect(rowMark({ state, progress }, current, playing)).toEqual(mark);
  });

  it("fills the ring in proportion", () => {
    expect(ringDash(0)).toBe(0);
    expect(ringDash(50)).toBeCloseTo(25.15);
    expect(ringDash(100)).toBeCloseTo(50.3);
    expect(ringDash(140)).toBeCloseTo(50.3);
  });
});

describe("the batch page's play button", () => {
  const ids = ["t1", "t2"];
  it.each([
    ["no items", [], { currentId: null, playing: false }, { icon: "play", label: "play", disabled: true, toggles: false }],
    ["nothing playing", ids, { currentId: null, playing: false }, { icon: "play", label: "play", disabled: false, toggles: false }],
    ["another track playing", ids, { currentId: "x", playing: true }, { icon: "play", label: "play", disabled: false, toggles: false }],
    // It pauses instead of starting the batch over.
    ["one of its tracks playing", ids, { currentId: "t2", playing: true }, { icon: "pause", label: "pause", disabled: false, toggles: true }],
    ["one of its tracks paused", ids, { currentId: "t1", playing: false }, { icon: "play", label: "play", disabled: false, toggles: true }],
  ])("%s", (_, trackIds, now, button) => {
    expect(playButton(trackIds, now)).toEqual(button);
  });
});

describe("when a batch was made", () => {
  it("says it is downloading until it is done, then gives the date and time", () => {
    const at = Date.UTC(2025, 5, 1, 12, 30);
    expect(batchWhen({ done: false, createdAt: at })).toBe("Downloading");
    expect(batchWhen({ done: true, createdAt: at })).toMatch(/2025/);
  });
});
