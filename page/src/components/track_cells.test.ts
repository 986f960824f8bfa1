import { describe, expect, it } from "vitest";
import type { ItemState } from "../api/records";
import { albumNameOf, gridTemplate, numberCell, type NumberCell, type NumberCellInputs } from "./track_cells";

const item = (state: ItemState, progress = 0, error?: string) => ({ key: "b1:t1", state, progress, error });
const plain: NumberCellInputs = { current: null, item: null, inLibrary: false, selected: false, index: 6 };

describe("numberCell", () => {
  it.each<[string, Partial<NumberCellInputs>, NumberCell]>([
    ["nothing else: the 1-based number", {}, { kind: "number", n: 7 }],
    ["a ticked row", { selected: true }, { kind: "selected" }],
    ["a track in the library", { inLibrary: true }, { kind: "done" }],
    ["a ticked track in the library shows its tick", { inLibrary: true, selected: true }, { kind: "selected" }],
    ["a done item", { item: item("done", 100) }, { kind: "done" }],
    ["a ticked done item shows its tick", { item: item("done", 100), selected: true }, { kind: "selected" }],
    ["a skipped item", { item: item("skipped", 100) }, { kind: "done" }],
    ["a failed item, even with the file in the library", { item: item("failed", 0, "No match"), inLibrary: true }, { kind: "failed", key: "b1:t1", error: "No match" }],
    ["a queued item", { item: item("queued"), inLibrary: true }, { kind: "waiting" }],
    ["a ticked downloading item shows its progress", { item: item("downloading", 10), selected: true }, { kind: "ring", progress: 10 }],
    ["an item finding its source", { item: item("matching") }, { kind: "waiting" }],
    ["a downloading item shows its progress", { item: item("downloading", 42) }, { kind: "ring", progress: 42 }],
    ["an encoding item shows a full ring", { item: item("encoding", 87) }, { kind: "ring", progress: 100 }],
    ["a cancelled item shows what the row would without it", { item: item("cancelled"), selected: true }, { kind: "selected" }],
    ["a cancelled item of a track in the library", { item: item("cancelled"), inLibrary: true }, { kind: "done" }],
    ["the current track while playing, over its download", { current: "playing", item: item("downloading", 5) }, { kind: "note", moving: true }],
    ["the current track while paused", { current: "paused", item: item("failed") }, { kind: "note", moving: false }],
    ["the current track while the player loads it, over everything", { current: "loading", item: item("downloading", 5), selected: true }, { kind: "loading" }],
  ])("%s", (_, inputs, expected) => {
    expect(numberCell({ ...plain, ...inputs })).toEqual(expected);
  });
});

describe("gridTemplate", () => {
  it.each([
    [false, false, "48px 64px minmax(0, 1fr) 80px 44px"],
    [true, false, "48px 64px minmax(0, 1fr) 150px 80px 44px"],
    [false, true, "48px 64px minmax(0, 1fr) 80px minmax(0, 0.55fr) 44px"],
    [true, true, "48px 64px minmax(0, 1fr) 150px 80px minmax(0, 0.55fr) 44px"],
  ])("plays %s, album %s", (plays, album, expected) => {
    expect(gridTemplate({ plays, album })).toBe(expected);
  });
});

describe("albumNameOf", () => {
  const names = { A1: "Found Name" };
  it.each([
    ["the track's own album wins", { album: "Own", albumId: "A1" }, "Own"],
    ["else the name found for its album id", { album: null, albumId: "A1" }, "Found Name"],
    ["an empty album name counts as none", { album: "", albumId: "A1" }, "Found Name"],
    ["else nothing", { albumId: "A2" }, ""],
  ])("%s", (_, track, expected) => {
    expect(albumNameOf(track, names)).toBe(expected);
  });
});
