import { describe, expect, it } from "vitest";
import type { Batch, CataloguePage, EngineState, QueueItem, SourceMatch, Track } from "../api/records";
import { BridgeError } from "../api/transport";
import type { PlayerEntry } from "../state/playback/player";
import { runScenarioWith, type ScenarioDeps, type ScenarioPlayer } from "./scenarios";

const track = (n: number): Track => ({
  id: `t${n}`,
  title: `Song ${n}`,
  artists: [{ name: "Band" }],
  album: "Night Songs",
  trackNumber: n,
  year: 2020,
});
const album: CataloguePage = {
  kind: "album",
  key: "album:a1",
  title: "Night Songs",
  tracks: [1, 2, 3, 4, 5].map(track),
};
const artist: CataloguePage = { kind: "artist", key: "artist:b", title: "Band", topTracks: [track(9)] };
const pages: Record<string, CataloguePage> = { "spotify:album": album, "spotify:artist": artist };

// The audio plays in real time from when it is given a source; `startsAfter`
// holds the start back, and `never` keeps it from playing at all.
class FakePlayer implements ScenarioPlayer {
  playing = false;
  duration = 0;
  error: string | null = null;
  preview = false;
  queue: PlayerEntry[] = [];
  played: readonly Track[] = [];
  private startedAt = 0;
  private offset = 0;
  constructor(
    private readonly now: () => number,
    private readonly startsAfter = 0,
    private readonly never = false,
  ) {}
  get time() {
    return this.playing ? this.offset + (this.now() - this.startedAt) / 1000 : this.offset;
  }
  get current() {
    return this.queue[0];
  }
  get startDue() {
    return !this.never && this.queue.length > 0 && this.now() >= this.startsAfter;
  }
  async play(entries: PlayerEntry[]) {
    this.queue = entries;
    this.duration = 40;
    this.tick();
  }
  async playTracks(tracks: readonly Track[]) {
    this.played = tracks;
    this.queue = tracks.map((t) => ({ id: t.id, title: t.title ?? "", artists: "" }));
    this.duration = 40;
  }
  tick() {
    if (!this.playing && this.startDue) {
      this.playing = true;
      this.startedAt = this.now();
    }
  }
  seek(seconds: number) {
    this.offset = seconds;
    this.startedAt = this.now();
  }
  toggle(want?: boolean) {
    if (want === false && this.playing) {
      this.offset = this.time;
      this.playing = false;
    }
  }
}

function fakeDeps(
  changes: Partial<ScenarioDeps> = {},
  { startsAfter = 0, never = false, doneAfterChecks = 3 } = {},
) {
  let clock = 1000;
  const calls: string[] = [];
  const noticeListeners = new Set<(message: string) => void>();
  const batches: Batch[] = [];
  const items: QueueItem[] = [];
  let checks = 0;
  const player = new FakePlayer(() => clock, 1000 + startsAfter, never);
  const deps: ScenarioDeps = {
    openLink: async (text) => {
      clock += 12;
      const page = pages[text];
      if (!page) throw new BridgeError("That link isn’t supported", "unsupported");
      return page;
    },
    player,
    onNotice: (listener) => {
      noticeListeners.add(listener);
      return () => noticeListeners.delete(listener);
    },
    revealBatch: async (batch) => {
      calls.push(`reveal ${JSON.stringify(batch)}`);
      for (const listener of noticeListeners) listener("That file isn’t there any more.");
    },
    fetchProbe: async (url, headers) => {
      calls.push(`fetch ${url} ${JSON.stringify(headers)}`);
      return { status: 200, headersMs: 5, bodyMs: 1, bytes: 321 };
    },
    updates: {
      check: async () => null,
      download: async (onChunk) => [100, 250].forEach(onChunk),
      install: async () => void calls.push("install"),
    },
    setWindowTheme: async (theme) => void calls.push(`theme ${theme}`),
    windowTheme: async () => "light",
    findSource: async (t): Promise<SourceMatch> => {
      clock += 40;
      calls.push(`find ${t.id}`);
      return t.id === "t2"
        ? { ok: false, failureClass: "no_match", message: "No match", candidates: [] }
        : { ok: true, url: `https://v/${t.id}`, matchedBy: "ytmusic_song", candidate: null, confidence: 1 };
    },
    enqueue: async (request) => {
      calls.push(`enqueue ${JSON.stringify(request)}`);
      batches.push({ id: "b1", source: request.source, title: request.title, cover: null, createdAt: 1, done: false, folder: "/m/Night Songs" });
      request.tracks.forEach((t, index) =>
        items.push({
          key: `b1:${t.id}`, batchId: "b1", track: t, index, format: "mp3", state: "queued",
          progress: 0, attempts: 0, sourceUrl: request.sources?.[t.id], matchedBy: request.sources?.[t.id] ? "given" : undefined,
        }),
      );
      return { queued: request.tracks.length, skipped: 0 };
    },
    queue: {
      refresh: async () => {
        if (++checks < doneAfterChecks) return;
        batches.forEach((b) => (b.done = true));
        items.forEach((i) => Object.assign(i, { state: "done", path: `/m/Night Songs/${i.track.title}.mp3` }));
      },
      batches: () => batches,
      batchItems: (id) => items.filter((i) => i.batchId === id),
    },
    engineState: async () => ({ ytdlp: "/tools/yt-dlp", version: "2026.11.01" }) as EngineState,
    sleep: async (ms) => {
      clock += ms;
      player.tick();
    },
    now: () => clock,
    ...changes,
  };
  return { deps, calls, player, checks: () => checks };
}

describe("runScenario", () => {
  it("answers an unknown scenario with its text", async () => {
    const { deps } = fakeDeps();
    expect(await runScenarioWith("bogus", deps)).toEqual({ ok: false, error: "unknown scenario bogus" });
  });

  it("opens each link in turn, a failure as its message", async () => {
    const { deps } = fakeDeps();
    expect(await runScenarioWith("open2:spotify:album|https://example.com/x", deps)).toEqual([
      { title: "Night Songs", ms: 12 },
      { title: "FAIL That link isn’t supported", ms: 12 },
    ]);
  });

  it.each([
    ["spotify:album", { kind: "album", title: "Night Songs", tracks: 5, ms: 12 }],
    ["spotify:artist", { kind: "artist", title: "Band", tracks: 1, ms: 12 }],
  ])("opens %s and counts its tracks", async (link, expected) => {
    const { deps } = fakeDeps();
    expect(await runScenarioWith(`open:${link}`, deps)).toEqual(expected);
  });

  it.each([
    ["0", ["t1", "t2", "t3"]],
    ["", ["t1", "t2", "t3"]],
    ["x", ["t1", "t2", "t3"]],
    ["2", ["t1", "t2"]],
  ])("matches the first n tracks (n = %j)", async (n, ids) => {
    const { deps, calls } = fakeDeps();
    const results = (await runScenarioWith(`match:spotify:album|${n}`, deps)) as unknown[];
    expect(calls).toEqual(ids.map((id) => `find ${id}`));
    expect(results.slice(0, 2)).toEqual(
      [
        { title: "Song 1", ok: true, by: "ytmusic_song", url: "https://v/t1", ms: 40 },
        { title: "Song 2", ok: false, by: "no_match", url: "No match", ms: 40 },
      ].slice(0, ids.length),
    );
  });

  it("downloads the first track with the given address until its batch is done", async () => {
    const { deps, calls, checks } = fakeDeps();
    const result = await runScenarioWith("download:spotify:album||https://v/given", deps);
    expect(calls).toEqual([
      `enqueue ${JSON.stringify({
        source: "album:a1",
        title: "Night Songs",
        tracks: [track(1)],
        sources: { t1: "https://v/given" },
        force: true,
      })}`,
    ]);
    expect(checks()).toBe(3);
    expect(result).toEqual({
      items: [
        {
          title: "Song 1",
          state: "done",
          error: null,
          failureClass: null,
          matchedBy: "given",
          source: "https://v/given",
          path: "/m/Night Songs/Song 1.mp3",
          album: "Night Songs",
          number: 1,
          year: 2020,
        },
      ],
      batches: 1,
      folder: "/m/Night Songs",
      source: "album:a1",
      tools: { ytdlp: "/tools/yt-dlp", version: "2026.11.01" },
      ms: 2012,
    });
  });

  it("downloads n tracks with no address and stops looking after eight minutes", async () => {
    const { deps, calls } = fakeDeps({}, { doneAfterChecks: Infinity });
    const result = (await runScenarioWith("download:spotify:album|2", deps)) as { items: QueueItem[]; ms: number };
    expect(calls[0]).not.toContain("sources");
    expect(result.items.map((item) => item.state)).toEqual(["queued", "queued"]);
    expect(result.ms).toBe(480_012);
  });

  it("plays the file, notes the position, seeks to 30 s and leaves it paused", async () => {
    const { deps, player } = fakeDeps();
    const result = await runScenarioWith("play:/music/tone.m4a", deps);
    expect(player.queue).toEqual([{ id: "x", title: "test", artists: "test", path: "/music/tone.m4a" }]);
    expect(result).toEqual({ playing: true, timeAfter2s: 2.5, duration: 40, afterSeek: 31.2, error: null });
    expect(player.playing).toBe(false);
  });

  it.each([
    [{ startsAfter: 1000 }, { playing: true, startedAfter: 1012 }],
    [{ never: true }, { playing: false, startedAfter: null }],
  ])("plays a link's tracks and notes when playing began (%j)", async (how, expected) => {
    const { deps, player } = fakeDeps({}, how);
    const result = await runScenarioWith("playlink:spotify:album", deps);
    expect(player.played).toEqual(album.tracks);
    expect(result).toEqual({ title: "Song 1", preview: false, time: 0, duration: 40, error: null, ...expected });
    expect(player.playing).toBe(false);
  });

  it("reveals the folder as a batch and hands back the notices", async () => {
    const { deps, calls } = fakeDeps();
    expect(await runScenarioWith("reveal:/m/Here", deps)).toEqual({
      notices: ["That file isn’t there any more."],
    });
    expect(calls).toEqual([
      `reveal ${JSON.stringify({ id: "scenario", title: "scenario", createdAt: 0, done: true, folder: "/m/Here" })}`,
    ]);
    // The listener is gone once the scenario is over.
    await deps.revealBatch({ id: "later", title: "", createdAt: 0, done: true });
  });

  it.each([
    ["fetch:http://h/p", ['{"Accept":"text/html"}']],
    ['fetch:http://h/p|{"A":"1"}|{}', ['{"A":"1"}', "{}"]],
  ])("fetches %s once per header set", async (text, headerSets) => {
    const { deps, calls } = fakeDeps();
    const result = await runScenarioWith(text, deps);
    expect(calls).toEqual(headerSets.map((h) => `fetch http://h/p ${JSON.stringify(JSON.parse(h))}`));
    expect(result).toEqual(headerSets.map((headers) => ({ headers, status: 200, headersMs: 5, bodyMs: 1, bytes: 321 })));
  });

  it.each([
    ["update:check", null, { available: false, ms: 0 }],
    ["update:check", { version: "2.0.0", current: "1.0.0" }, { available: true, current: "1.0.0", version: "2.0.0", ms: 0 }],
    [
      "update",
      { version: "2.0.0", current: "1.0.0" },
      { available: true, current: "1.0.0", version: "2.0.0", downloaded: 350, installed: true, ms: 0 },
    ],
  ])("%s with %j", async (text, found, expected) => {
    const { deps, calls } = fakeDeps();
    deps.updates.check = async () => found;
    expect(await runScenarioWith(text, deps)).toEqual(expected);
    expect(calls).toEqual(text === "update" ? ["install"] : []);
  });

  it("sets the window's theme and reads it back, or reports why not", async () => {
    const { deps } = fakeDeps();
    expect(await runScenarioWith("theme:light", deps)).toEqual({ ok: true, now: "light" });
    deps.setWindowTheme = () => Promise.reject(new Error("set_window_theme needs the desktop app"));
    expect(await runScenarioWith("theme:dark", deps)).toEqual({
      ok: false,
      error: "set_window_theme needs the desktop app",
    });
  });
});
