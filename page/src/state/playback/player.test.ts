import { beforeEach, describe, expect, it } from "vitest";
import type { Track } from "../../api/records";
import { FakeAudio } from "../../testing/fake_audio";
import { FakeClock } from "../../testing/fake_clock";
import {
  Player,
  fileUnplayable,
  songUnplayable,
  type BatchItemLike,
  type MediaMetadataLike,
  type PlayerCore,
  type PlayerEntry,
} from "./player";

interface SourcePlan {
  afterMs: number;
  url?: string; // none: the lookup fails
}

// The core as the player sees it: each entry's source answers after the
// planned time on the fake clock.
class FakeCore implements PlayerCore {
  readonly plans = new Map<string, SourcePlan>();
  readonly previews = new Map<string, string>();
  readonly asked: { id: string; path?: string; track?: Track }[] = [];
  readonly kept: string[][] = [];

  constructor(private readonly clock: FakeClock) {}

  playSource(entry: { id: string; path?: string; track?: Track }): Promise<string> {
    this.asked.push(entry);
    const plan = this.plans.get(entry.id) ?? { afterMs: 0, url: `media/${entry.id}` };
    return new Promise((resolve, reject) =>
      this.clock.setTimeout(
        () => (plan.url ? resolve(plan.url) : reject(new Error("no source"))),
        plan.afterMs,
      ),
    );
  }
  keepFetches(trackIds: string[]): void {
    this.kept.push(trackIds);
  }
  previewUrl(track: Track): Promise<string | null> {
    return Promise.resolve(this.previews.get(track.id) ?? null);
  }
}

function track(id: string, extra: Partial<Track> = {}): Track {
  return { id, title: `Song ${id}`, artists: [{ name: "Ana" }, { name: "Bo" }], ...extra };
}

function entries(...ids: string[]): PlayerEntry[] {
  return ids.map((id) => ({ id, title: `Song ${id}`, artists: "Ana", track: track(id) }));
}

let clock: FakeClock;
let audio: FakeAudio;
let core: FakeCore;
let library: Map<string, string>;
let batches: Map<string, BatchItemLike[]>;
let metadata: MediaMetadataLike[];
let player: Player;

beforeEach(() => {
  clock = new FakeClock();
  audio = new FakeAudio();
  core = new FakeCore(clock);
  library = new Map();
  batches = new Map();
  metadata = [];
  player = new Player({
    audio,
    clock,
    core,
    libraryPath: (id) => library.get(id),
    batchItems: (id) => batches.get(id) ?? [],
    setMediaMetadata: (meta) => metadata.push(meta),
  });
});

// Plays the queue from `index` and lets its (instant) source arrive.
async function playing(ids: string[], index = 0): Promise<void> {
  const loaded = player.play(entries(...ids), index);
  await clock.advance(0);
  await loaded;
}

describe("loading an entry", () => {
  it("starts at 0.9 volume, unmuted", () => {
    expect([audio.volume, audio.muted, player.volume, player.muted]).toEqual([0.9, false, 0.9, false]);
  });

  it("plays the source, tells the media controls and keeps only this and the next fetch", async () => {
    const queue = entries("a", "b", "c");
    queue[1].cover = "https://img/b.jpg";
    const loaded = player.play(queue, 1);
    expect(player.loading).toBe(true);
    await clock.advance(0);
    await loaded;
    expect(audio.src).toBe("media/b");
    expect(player.playing).toBe(true);
    expect([player.loading, player.preview, player.error]).toEqual([false, false, null]);
    expect(metadata).toEqual([{ title: "Song b", artist: "Ana", artwork: "https://img/b.jpg" }]);
    expect(core.kept).toEqual([["b", "c"]]);
  });

  it("keeps only the current fetch on the last entry", async () => {
    await playing(["a", "b"], 1);
    expect(core.kept).toEqual([["b"]]);
  });

  it("does nothing for a start position outside the entries", async () => {
    await player.play(entries("a"), 3);
    expect([player.queue.length, player.index, core.asked.length]).toEqual([0, -1, 0]);
  });

  it("takes a 20 s source with a preview: the preview after 8 s, and keeps it when the source comes", async () => {
    core.plans.set("a", { afterMs: 20_000, url: "media/a" });
    core.previews.set("a", "https://p.scdn.co/a");
    const loaded = player.play(entries("a"), 0);
    await clock.advance(7_999);
    expect([player.loading, audio.src]).toEqual([true, ""]);
    await clock.advance(1);
    await loaded;
    expect([audio.src, player.preview, player.playing, player.loading]).toEqual([
      "https://p.scdn.co/a",
      true,
      true,
      false,
    ]);
    await clock.advance(12_000);
    expect([audio.src, player.preview]).toEqual(["https://p.scdn.co/a", true]);
  });

  it("waits for a 20 s source without a preview and plays the full audio", async () => {
    core.plans.set("a", { afterMs: 20_000, url: "media/a" });
    const loaded = player.play(entries("a"), 0);
    await clock.advance(10_000);
    expect([player.loading, player.error]).toEqual([true, null]);
    await clock.advance(10_000);
    await loaded;
    expect([audio.src, player.preview, player.playing, player.loading]).toEqual([
      "media/a",
      false,
      true,
      false,
    ]);
  });

  it("reports a source failing after 1 s without a preview at once", async () => {
    core.plans.set("a", { afterMs: 1_000 });
    const loaded = player.play(entries("a"), 0);
    await clock.advance(1_000);
    await loaded;
    expect([player.error, player.loading, player.playing, audio.src]).toEqual([
      songUnplayable,
      false,
      false,
      "",
    ]);
  });

  it("plays the preview when the source fails before the 8 s", async () => {
    core.plans.set("a", { afterMs: 1_000 });
    core.previews.set("a", "https://p.scdn.co/a");
    const loaded = player.play(entries("a"), 0);
    await clock.advance(1_000);
    await loaded;
    expect([audio.src, player.preview, player.error]).toEqual(["https://p.scdn.co/a", true, null]);
  });

  it("asks for a preview by id when the entry has no track", async () => {
    core.plans.set("x", { afterMs: 0 });
    core.previews.set("x", "https://p/x");
    const loaded = player.play([{ id: "x", title: "t", artists: "" }], 0);
    await clock.advance(0);
    await loaded;
    expect(audio.src).toBe("https://p/x");
  });

  it.each([
    { presses: [undefined], held: true, startsPlaying: false },
    { presses: [undefined, undefined], held: false, startsPlaying: true },
    { presses: [false], held: true, startsPlaying: false },
    { presses: [true], held: false, startsPlaying: true },
  ])("play/pause pressed while loading $presses", async ({ presses, held, startsPlaying }) => {
    core.plans.set("a", { afterMs: 2_000, url: "media/a" });
    const loaded = player.play(entries("a"), 0);
    await clock.advance(500);
    for (const want of presses) player.toggle(want);
    expect(player.held).toBe(held);
    await clock.advance(1_500);
    await loaded;
    expect(audio.src).toBe("media/a");
    expect(player.playing).toBe(startsPlaying);
    expect(audio.playCalls.length).toBe(startsPlaying ? 1 : 0);
    expect(player.loading).toBe(false);
  });

  it("clears a hold when the next load starts", async () => {
    core.plans.set("a", { afterMs: 2_000, url: "media/a" });
    void player.play(entries("a", "b"), 0);
    player.toggle();
    const second = player.load(1);
    expect(player.held).toBe(false);
    await clock.advance(0);
    await second;
    expect(player.playing).toBe(true);
  });

  it("ignores the first entry's result when a second entry started loading", async () => {
    core.plans.set("a", { afterMs: 5_000, url: "media/a" });
    core.plans.set("b", { afterMs: 1_000, url: "media/b" });
    const first = player.play(entries("a", "b"), 0);
    await clock.advance(500);
    const second = player.load(1);
    await clock.advance(1_000);
    await second;
    expect([player.index, audio.src]).toEqual([1, "media/b"]);
    await clock.advance(10_000);
    await first;
    expect([player.index, audio.src, player.error, player.preview]).toEqual([1, "media/b", null, false]);
  });

  it("ignores a superseded load whose source failed", async () => {
    core.plans.set("a", { afterMs: 3_000 });
    core.plans.set("b", { afterMs: 5_000, url: "media/b" });
    const first = player.play(entries("a", "b"), 0);
    await clock.advance(1_000);
    const second = player.load(1);
    await clock.advance(3_000);
    await first;
    expect([player.error, player.loading]).toEqual([null, true]);
    await clock.advance(2_000);
    await second;
    expect(audio.src).toBe("media/b");
  });

  it("clears only `playing` when the platform refuses to start", async () => {
    audio.refuseStart = true;
    await playing(["a"]);
    expect([audio.src, player.playing, player.error, player.loading]).toEqual([
      "media/a",
      false,
      null,
      false,
    ]);
  });
});

describe("fetching the next entry ahead", () => {
  const next = (extra: Partial<PlayerEntry>): PlayerEntry => ({
    id: "b",
    title: "b",
    artists: "",
    track: track("b"),
    ...extra,
  });
  it.each([
    { name: "a track with no file", entry: next({}), inLibrary: false, fetched: true },
    { name: "an entry with a file", entry: next({ path: "/m/b.mp3" }), inLibrary: false, fetched: false },
    { name: "a track in the library", entry: next({}), inLibrary: true, fetched: false },
    { name: "an entry without a track", entry: next({ track: undefined }), inLibrary: false, fetched: false },
    {
      name: "an episode",
      entry: next({ track: track("b", { direct: { url: "https://feed/b.mp3", fileName: "b.mp3" } }) }),
      inLibrary: false,
      fetched: false,
    },
  ])("$name", async ({ entry, inLibrary, fetched }) => {
    if (inLibrary) library.set("b", "/m/b.flac");
    const loaded = player.play([entries("a")[0], entry], 0);
    await clock.advance(0);
    await loaded;
    expect(core.asked.map((asked) => asked.id)).toEqual(fetched ? ["a", "b"] : ["a"]);
    if (fetched) expect(core.asked[1]).toEqual({ id: "b", track: entry.track });
  });

  it("does not fetch ahead when no source was found", async () => {
    core.plans.set("a", { afterMs: 0 });
    const loaded = player.play(entries("a", "b"), 0);
    await clock.advance(0);
    await loaded;
    expect(core.asked.map((asked) => asked.id)).toEqual(["a"]);
  });

  it("ignores a failing fetch ahead", async () => {
    core.plans.set("b", { afterMs: 0 });
    await playing(["a", "b"]);
    await clock.advance(0);
    expect([player.index, player.error, player.playing]).toEqual([0, null, true]);
  });
});

describe("transport", () => {
  it.each([
    { name: "past 3 s restarts the entry", index: 1, at: 3.5, index_: 1, src: "media/b" },
    { name: "at 2 s loads the previous entry", index: 1, at: 2, index_: 0, src: "media/a" },
    { name: "on the first entry always restarts", index: 0, at: 1, index_: 0, src: "media/a" },
  ])("previous $name", async ({ index, at, index_, src }) => {
    await playing(["a", "b"], index);
    audio.metadata(200);
    audio.position(at);
    const done = player.prev();
    await clock.advance(0);
    await done;
    expect([player.index, audio.src, audio.currentTime, player.time]).toEqual([index_, src, 0, 0]);
  });

  it("does nothing on a user's next at the last entry", async () => {
    await playing(["a", "b"], 1);
    audio.position(12);
    const version = player.getVersion();
    await player.next();
    expect([player.index, audio.src, player.getVersion()]).toEqual([1, "media/b", version]);
  });

  it("moves on when an entry ends", async () => {
    await playing(["a", "b"]);
    audio.end();
    await clock.advance(0);
    expect([player.index, audio.src, player.playing]).toEqual([1, "media/b", true]);
  });

  it("stops at the end of the last entry and keeps it current", async () => {
    await playing(["a", "b"], 1);
    audio.metadata(200);
    await clock.advance(1_000);
    audio.position(199);
    audio.end();
    await clock.advance(0);
    expect([player.index, player.playing, player.time, audio.src]).toEqual([1, false, 0, "media/b"]);
  });

  it.each([
    { duration: 200, to: -5, at: 0 },
    { duration: 200, to: 250, at: 200 },
    { duration: 200, to: 42.5, at: 42.5 },
    { duration: 0, to: 42.5, at: 42.5 },
    { duration: 0, to: -5, at: 0 },
  ])("seeking to $to with duration $duration goes to $at", async ({ duration, to, at }) => {
    await playing(["a"]);
    if (duration) audio.metadata(duration);
    player.seek(to);
    expect([audio.currentTime, player.time]).toEqual([at, at]);
  });

  it.each([
    { steps: [0], volume: 0, muted: true },
    { steps: [0, 0.4], volume: 0.4, muted: false },
    { steps: [1.7], volume: 1, muted: false },
    { steps: [-1], volume: 0, muted: true },
  ])("volume steps $steps", async ({ steps, volume, muted }) => {
    for (const step of steps) player.setVolume(step);
    expect([player.volume, player.muted, audio.volume, audio.muted]).toEqual([volume, muted, volume, muted]);
  });

  it("mutes and unmutes without touching the volume", () => {
    player.toggleMute();
    expect([player.muted, audio.muted, audio.volume]).toEqual([true, true, 0.9]);
    player.toggleMute();
    expect([player.muted, audio.muted]).toEqual([false, false]);
  });

  it("toggles playback once loaded, and takes the media controls' wishes", async () => {
    await playing(["a"]);
    player.toggle();
    await clock.advance(0);
    expect(player.playing).toBe(false);
    player.toggle(false);
    await clock.advance(0);
    expect(player.playing).toBe(false);
    player.toggle(true);
    await clock.advance(0);
    expect(player.playing).toBe(true);
  });

  it("does nothing without a current entry", async () => {
    player.toggle();
    await player.next();
    await player.prev();
    expect([player.getVersion(), audio.playCalls.length]).toEqual([0, 0]);
  });
});

describe("the element's events", () => {
  it("publishes the position at most every 250 ms", async () => {
    await playing(["a"]);
    const published: number[] = [];
    player.subscribe(() => published.push(player.time));
    const steps: [number, number][] = [
      [0, 0.1],
      [100, 0.2],
      [149, 0.25],
      [1, 0.26],
      [300, 0.6],
    ];
    for (const [waitMs, position] of steps) {
      await clock.advance(waitMs);
      audio.position(position);
    }
    expect(published).toEqual([0.1, 0.26, 0.6]);
  });

  it("reads the duration when the metadata arrives, 0 when it is unknown", async () => {
    await playing(["a"]);
    audio.metadata(183.2);
    expect(player.duration).toBe(183.2);
    audio.metadata(Number.POSITIVE_INFINITY);
    expect(player.duration).toBe(0);
  });

  it("shows a file error only while the element has a source", async () => {
    core.plans.set("a", { afterMs: 1_000, url: "media/a" });
    const loaded = player.play(entries("a"), 0);
    audio.emit("error");
    expect(player.error).toBe(null);
    await clock.advance(1_000);
    await loaded;
    audio.emit("error");
    expect([player.error, player.playing, player.loading]).toEqual([fileUnplayable, false, false]);
  });
});

describe("building the queue", () => {
  it("makes entries from tracks with the library's files", async () => {
    library.set("b", "/music/b.mp3");
    const tracks = [
      track("a", { thumbnail: "https://img/a-small", cover: "https://img/a" }),
      track("b", { cover: "https://img/b" }),
      track("c"),
    ];
    const loaded = player.playTracks(tracks, -2);
    await clock.advance(0);
    await loaded;
    expect(player.queue).toEqual([
      { id: "a", title: "Song a", artists: "Ana, Bo", cover: "https://img/a-small", track: tracks[0] },
      { id: "b", title: "Song b", artists: "Ana, Bo", cover: "https://img/b", path: "/music/b.mp3", track: tracks[1] },
      { id: "c", title: "Song c", artists: "Ana, Bo", track: tracks[2] },
    ]);
    expect(player.index).toBe(0);
  });

  it.each([
    { fromKey: "b1:y", index: 1 },
    { fromKey: "b1:nope", index: 0 },
    { fromKey: undefined, index: 0 },
  ])("plays a batch from $fromKey", async ({ fromKey, index }) => {
    batches.set("b1", [
      { key: "b1:x", path: "/m/x.flac", track: track("x") },
      { key: "b1:y", track: track("y") },
    ]);
    const loaded = player.playBatch("b1", fromKey);
    await clock.advance(0);
    await loaded;
    expect(player.index).toBe(index);
    expect(player.queue.map((entry) => [entry.id, entry.path])).toEqual([
      ["x", "/m/x.flac"],
      ["y", undefined],
    ]);
    expect(core.asked[0]).toEqual(
      index === 0 ? { id: "x", path: "/m/x.flac", track: track("x") } : { id: "y", track: track("y") },
    );
  });
});

describe("without an audio element", () => {
  it("does nothing", async () => {
    const silent = new Player({
      audio: null,
      clock,
      core,
      libraryPath: () => undefined,
      batchItems: () => [],
    });
    await silent.play(entries("a"), 0);
    silent.toggle();
    silent.seek(3);
    silent.setVolume(0);
    expect([silent.queue.length, silent.getVersion(), core.asked.length]).toEqual([0, 0, 0]);
  });
});
