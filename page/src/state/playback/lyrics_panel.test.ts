import { beforeEach, describe, expect, it } from "vitest";
import { FakeAudio } from "../../testing/fake_audio";
import { FakeClock, settle } from "../../testing/fake_clock";
import type { TrackLyrics } from "../../api/records";
import { LyricsPanel } from "./lyrics_panel";
import { Player, type PlayerEntry } from "./player";

const lines = [
  { time: 1, text: "One" },
  { time: 5, text: "Two" },
  { time: 9.5, text: "" },
  { time: 12, text: "Four" },
];

let clock: FakeClock;
let audio: FakeAudio;
let player: Player;
let previews: Set<string>;
let answers: Map<string, { afterMs: number; lyrics?: TrackLyrics }>;
let asked: PlayerEntry[];
let panel: LyricsPanel;

beforeEach(() => {
  clock = new FakeClock();
  audio = new FakeAudio();
  previews = new Set();
  answers = new Map();
  asked = [];
  player = new Player({
    audio,
    clock,
    core: {
      playSource: async (entry) => {
        if (previews.has(entry.id)) throw new Error("slow");
        return `media/${entry.id}`;
      },
      keepFetches: () => {},
      previewUrl: async (track) => (previews.has(track.id) ? `https://p/${track.id}` : null),
    },
    libraryPath: () => undefined,
    batchItems: () => [],
  });
  panel = new LyricsPanel(
    player,
    (entry) => {
      asked.push(entry);
      const answer = answers.get(entry.id) ?? { afterMs: 0, lyrics: { lines: null, plain: null } };
      return new Promise((resolve, reject) =>
        clock.setTimeout(
          () => (answer.lyrics ? resolve(answer.lyrics) : reject(new Error("offline"))),
          answer.afterMs,
        ),
      );
    },
    clock,
  );
});

const entry = (id: string): PlayerEntry => ({
  id,
  title: id,
  artists: "",
  path: `/m/${id}.mp3`,
  track: { id, title: id, artists: [] },
});

async function playAt(index: number, ...ids: string[]): Promise<void> {
  await player.play(ids.map(entry), index);
  await settle();
}

describe("finding the lyrics", () => {
  it.each([
    { name: "timed lines", lyrics: { lines, plain: "x" }, content: { kind: "lines", lines } },
    { name: "plain text only", lyrics: { lines: null, plain: "a\nb" }, content: { kind: "plain", text: "a\nb" } },
    { name: "no timed line but plain", lyrics: { lines: [], plain: "a" }, content: { kind: "plain", text: "a" } },
    { name: "nothing", lyrics: { lines: null, plain: null }, content: { kind: "none" } },
    { name: "a failed lookup", lyrics: undefined, content: { kind: "none" } },
  ])("shows $name", async ({ lyrics, content }) => {
    answers.set("a", { afterMs: 400, lyrics });
    await playAt(0, "a");
    panel.open();
    expect(panel.content).toEqual({ kind: "finding" });
    await clock.advance(400);
    expect(panel.content).toEqual(content);
    expect(asked).toEqual([entry("a")]);
  });

  it("looks up each new entry while open, and nothing while closed", async () => {
    await playAt(0, "a", "b", "c");
    panel.open();
    await player.next();
    await settle();
    panel.close();
    await player.next();
    await settle();
    expect(asked.map((e) => e.id)).toEqual(["a", "b"]);
  });

  it("drops a reply for an entry that is no longer current", async () => {
    answers.set("a", { afterMs: 1_000, lyrics: { lines, plain: null } });
    answers.set("b", { afterMs: 2_000, lyrics: { lines: null, plain: "b words" } });
    await playAt(0, "a", "b");
    panel.open();
    await player.next();
    await clock.advance(1_000);
    expect(panel.content).toEqual({ kind: "finding" });
    await clock.advance(1_000);
    expect(panel.content).toEqual({ kind: "plain", text: "b words" });
  });
});

describe("timed lines", () => {
  beforeEach(async () => {
    answers.set("a", { afterMs: 0, lyrics: { lines, plain: null } });
  });

  it.each([
    { time: 0, current: -1 },
    { time: 0.79, current: -1 },
    { time: 0.8, current: 0 },
    { time: 4.79, current: 0 },
    { time: 4.8, current: 1 },
    { time: 11.9, current: 3 },
    { time: 300, current: 3 },
  ])("at $time s the current line is $current", async ({ time, current }) => {
    await playAt(0, "a");
    panel.open();
    await clock.advance(0);
    player.set({ time });
    expect(panel.currentLine()).toBe(current);
    const marks = lines.map((_, index) => panel.markOf(index));
    expect(marks).toEqual(
      lines.map((_, index) => (index === current ? "current" : index < current ? "past" : "none")),
    );
  });

  it("seeks to a pressed line", async () => {
    await playAt(0, "a");
    audio.metadata(200);
    panel.open();
    await clock.advance(0);
    panel.pressLine(3);
    expect([audio.currentTime, player.time]).toEqual([12, 12]);
  });

  it("leaves the lines unmarked and idle while a preview plays", async () => {
    previews.add("a");
    await playAt(0, "a");
    expect(player.preview).toBe(true);
    panel.open();
    await clock.advance(0);
    player.set({ time: 6 });
    expect([panel.synced, panel.currentLine(), panel.markOf(0)]).toEqual([false, -1, "none"]);
    panel.pressLine(1);
    expect(audio.currentTime).toBe(0);
  });
});

describe("scrolling", () => {
  it.each([
    { afterMs: 0, may: false },
    { afterMs: 2_999, may: false },
    { afterMs: 3_000, may: true },
  ])("$afterMs ms after a wheel turn the panel may scroll: $may", async ({ afterMs, may }) => {
    expect(panel.mayScroll()).toBe(true);
    panel.wheel();
    await clock.advance(afterMs);
    expect(panel.mayScroll()).toBe(may);
  });
});
