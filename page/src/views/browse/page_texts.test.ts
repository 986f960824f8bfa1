import { describe, expect, it } from "vitest";
import { heroLabel, heroLine, isLongTitle, moreLabel, releaseLine, tintOf } from "./page_texts";
import type { CataloguePage, PageKind, Track } from "../../api/records";

const song = (minutes: number): Track => ({ id: `t${minutes}`, title: "x", artists: [], durationMs: minutes * 60000 });
const page = (fields: Partial<CataloguePage>): CataloguePage => ({ kind: "album", key: "k", title: "T", ...fields });

describe("heroLine", () => {
  it.each<[string, Partial<CataloguePage>, string]>([
    [
      "an album: artists, year, count and length",
      { subtitle: "Ada Lane", year: 2019, total: 2, tracks: [song(30), song(31)] },
      "Ada Lane · 2019 · 2 tracks · 1 h 1 min",
    ],
    [
      "a long album still loading counts its total",
      { total: 1250, tracks: [song(3)], nextOffset: 100 },
      "1,250 tracks · 3 min",
    ],
    [
      "a playlist that lists fewer than its total and cannot load more",
      { kind: "playlist", subtitle: "Made for you", year: 2020, total: 1204, tracks: [song(2), song(2)], nextOffset: undefined },
      "Made for you · 2 of 1,204 tracks · 4 min",
    ],
    ["a playlist shows no year", { kind: "playlist", year: 2020, total: 1, tracks: [song(1)] }, "1 tracks · 1 min"],
    ["a track counts nothing", { kind: "track", subtitle: "Ada Lane", year: 2019, total: 1, tracks: [song(3)] }, "Ada Lane · 3 min"],
    ["empty parts are left out", { subtitle: "", total: 0, tracks: [] }, "0 tracks"],
    ["a podcast: author and episodes", { kind: "podcast", author: "Night Desk", total: 1500, tracks: [song(50)] }, "Night Desk · 1,500 episodes"],
  ])("%s", (_, fields, expected) => {
    expect(heroLine(page(fields))).toBe(expected);
  });
});

describe("hero", () => {
  it.each<[PageKind, string]>([
    ["album", "Album"],
    ["playlist", "Playlist"],
    ["track", "Song"],
    ["podcast", "Podcast"],
  ])("labels a %s page %s", (kind, label) => {
    expect(heroLabel(page({ kind }))).toBe(label);
  });

  it("tints with the page colour, else a dark grey", () => {
    expect([tintOf(page({ color: "#123456" })), tintOf(page({ color: undefined }))]).toEqual(["#123456", "rgb(40, 44, 52)"]);
  });

  it("shrinks titles past 28 characters", () => {
    expect([isLongTitle("x".repeat(28)), isLongTitle("x".repeat(29))]).toEqual([false, true]);
  });
});

describe("small texts", () => {
  it("writes the load more counts", () => {
    expect(moreLabel(100, 250)).toBe("Load more · 100/250");
  });

  it.each([
    [{ year: 2001, type: "SINGLE" }, "2001 · Single"],
    [{ year: 2001, type: "EP" }, "2001 · EP"],
    [{ type: "COMPILATION" }, "Compilation"],
    [{ year: 1999, type: "ALBUM" }, "1999 · Album"],
    [{ year: 1999 }, "1999 · Album"],
  ])("describes the release %j as %s", (fields, expected) => {
    expect(releaseLine({ id: "r", name: "R", ...fields })).toBe(expected);
  });
});
