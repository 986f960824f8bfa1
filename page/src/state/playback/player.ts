// The one player of the page: a play queue over one audio element. Loads
// overlap freely; each takes a generation number and only the newest may
// change anything after a wait.

import type { QueueItem, Track } from "../../api/records";
import type { Timers } from "../window/timer";
import { Versioned } from "../../changes/versioned";

export interface PlayerEntry {
  id: string;
  title: string;
  artists: string;
  cover?: string;
  path?: string;
  track?: Track;
}

// What the player needs of the audio element; the browser's satisfies it.
export interface AudioElementLike {
  src: string;
  currentTime: number;
  readonly duration: number;
  readonly paused: boolean;
  volume: number;
  muted: boolean;
  play(): Promise<void>;
  pause(): void;
  load(): void;
  removeAttribute(name: string): void;
  addEventListener(type: string, listener: () => void): void;
}

export interface MediaMetadataLike {
  title: string;
  artist: string;
  artwork?: string;
}

// The core's side of playing: where an entry's audio is, previews, and which
// playback fetches are still wanted.
export interface PlayerCore {
  // A playable address for the entry: its file, the library's file, an
  // episode's own address, or a file fetched for playing. Fails when none.
  playSource(entry: { id: string; path?: string; track?: Track }): Promise<string>;
  keepFetches(trackIds: string[]): void;
  previewUrl(track: Track): Promise<string | null>;
}

export interface PlayerDeps {
  audio: AudioElementLike | null;
  clock: Timers; // now() must be monotonic
  core: PlayerCore;
  // The download queue's saved file for a track id.
  libraryPath(trackId: string): string | undefined;
  // A download batch's items in batch order.
  batchItems(batchId: string): BatchItemLike[];
  // Tells the system media controls what is loading.
  setMediaMetadata?(metadata: MediaMetadataLike): void;
}

export type BatchItemLike = Pick<QueueItem, "key" | "path" | "track">;

export const songUnplayable = "This song could not be played.";
export const fileUnplayable = "This file could not be played.";

// The real source gets this long before a preview stands in.
const sourceWaitMs = 8000;
// Position updates re-render at most four times a second.
const tickMs = 250;
// Past this, "previous" restarts the entry instead.
const restartAfterSeconds = 3;

export interface PlayerFields {
  queue: PlayerEntry[];
  index: number;
  playing: boolean;
  time: number;
  duration: number;
  volume: number;
  muted: boolean;
  error: string | null;
  loading: boolean;
  preview: boolean;
  loads: number;
  held: boolean;
  lastTick: number;
}

type Race = { kind: "address"; url: string } | { kind: "failed" } | { kind: "timedOut" };

export function artistsText(track: Track): string {
  return track.artists.map((artist) => artist.name).join(", ");
}

export function entryOf(track: Track, path?: string | null): PlayerEntry {
  const cover = track.thumbnail || track.cover || undefined;
  return {
    id: track.id,
    title: track.title,
    artists: artistsText(track),
    ...(cover ? { cover } : {}),
    ...(path ? { path } : {}),
    track,
  };
}

export class Player extends Versioned implements PlayerFields {
  queue: PlayerEntry[] = [];
  index = -1;
  playing = false;
  time = 0;
  duration = 0;
  volume = 0.9;
  muted = false;
  error: string | null = null;
  loading = false;
  preview = false;
  loads = 0;
  held = false;
  lastTick = 0;

  readonly audio: AudioElementLike | null;
  // Whether the element holds a source we gave it; its errors count only then.
  private hasSource = false;

  constructor(private readonly deps: PlayerDeps) {
    super();
    this.audio = deps.audio;
    const audio = this.audio;
    if (!audio) return;
    audio.volume = this.volume;
    audio.muted = this.muted;
    audio.addEventListener("play", () => this.set({ playing: true }));
    audio.addEventListener("pause", () => this.set({ playing: false }));
    audio.addEventListener("loadedmetadata", () =>
      this.set({ duration: Number.isFinite(audio.duration) ? audio.duration : 0 }),
    );
    audio.addEventListener("timeupdate", () => {
      const now = this.deps.clock.now();
      if (now - this.lastTick < tickMs) return;
      this.set({ time: audio.currentTime, lastTick: now });
    });
    audio.addEventListener("ended", () => void this.next(true));
    audio.addEventListener("error", () => {
      if (!this.hasSource) return;
      this.set({ error: fileUnplayable, playing: false, loading: false });
    });
  }

  get current(): PlayerEntry | undefined {
    return this.index >= 0 ? this.queue[this.index] : undefined;
  }

  set(changes: Partial<PlayerFields>): void {
    Object.assign(this, changes);
    this.publish();
  }

  play(entries: PlayerEntry[], startIndex: number): Promise<void> {
    if (!this.audio || !entries[startIndex]) return Promise.resolve();
    this.set({ queue: entries });
    return this.load(startIndex);
  }

  playTracks(tracks: readonly Track[], start = 0): Promise<void> {
    const entries = tracks.map((track) => entryOf(track, this.deps.libraryPath(track.id)));
    return this.play(entries, Math.max(0, start));
  }

  playBatch(batchId: string, fromKey?: string): Promise<void> {
    const items = this.deps.batchItems(batchId);
    const entries = items.map((item) => entryOf(item.track, item.path));
    const found = fromKey === undefined ? -1 : items.findIndex((item) => item.key === fromKey);
    return this.play(entries, Math.max(0, found));
  }

  async load(index: number): Promise<void> {
    const audio = this.audio;
    const entry = this.queue[index];
    if (!audio || !entry) return;
    const generation = this.loads + 1;
    this.loads = generation;
    audio.pause();
    audio.removeAttribute("src");
    audio.load();
    this.hasSource = false;
    this.set({
      index,
      held: false,
      time: 0,
      duration: 0,
      error: null,
      preview: false,
      playing: false,
      loading: true,
    });
    this.deps.setMediaMetadata?.({
      title: entry.title,
      artist: entry.artists,
      ...(entry.cover ? { artwork: entry.cover } : {}),
    });
    const next = this.queue[index + 1];
    this.deps.core.keepFetches(next ? [entry.id, next.id] : [entry.id]);

    const source = this.sourceFor(entry);
    const race = await this.race(source);
    if (this.loads !== generation) return;

    let address = race.kind === "address" ? race.url : null;
    let preview = false;
    if (!address) {
      const track = entry.track ?? { id: entry.id, title: "", artists: [] };
      address = await this.deps.core.previewUrl(track).catch(() => null);
      if (this.loads !== generation) return;
      preview = address !== null;
      if (!address && race.kind === "timedOut") {
        address = await source.catch(() => null);
        if (this.loads !== generation) return;
      }
    }

    if (!address) {
      this.set({ loading: false, error: songUnplayable });
      return;
    }
    audio.src = address;
    this.hasSource = true;
    if (!this.held)
      audio.play().catch(() => {
        if (this.loads === generation) this.set({ playing: false });
      });
    this.set({ loading: false, preview });
    this.prefetch(index + 1);
  }

  toggle(want?: boolean): void {
    const audio = this.audio;
    if (!audio || !this.current) return;
    if (this.loading) {
      this.set({ held: want === undefined ? !this.held : !want });
      return;
    }
    if (want ?? audio.paused) audio.play().catch(() => {});
    else audio.pause();
  }

  async next(fromEnded = false): Promise<void> {
    if (!this.audio || !this.current) return;
    if (this.index + 1 < this.queue.length) return this.load(this.index + 1);
    if (fromEnded) this.set({ playing: false, time: 0 });
  }

  async prev(): Promise<void> {
    const audio = this.audio;
    if (!audio || !this.current) return;
    if (audio.currentTime > restartAfterSeconds || this.index === 0) this.seek(0);
    else return this.load(this.index - 1);
  }

  seek(seconds: number): void {
    const audio = this.audio;
    if (!audio || !Number.isFinite(seconds)) return;
    const end = this.duration > 0 ? this.duration : Math.max(0, seconds);
    audio.currentTime = Math.min(Math.max(seconds, 0), end);
    this.set({ time: audio.currentTime });
  }

  setVolume(value: number): void {
    const audio = this.audio;
    if (!audio || !Number.isFinite(value)) return;
    const volume = Math.min(Math.max(value, 0), 1);
    audio.volume = volume;
    audio.muted = volume === 0;
    this.set({ volume, muted: volume === 0 });
  }

  toggleMute(): void {
    const audio = this.audio;
    if (!audio) return;
    audio.muted = !this.muted;
    this.set({ muted: !this.muted });
  }

  // Where the entry's audio is; the core does every step that touches files
  // or the engine.
  sourceFor(entry: PlayerEntry): Promise<string> {
    return this.deps.core.playSource({
      id: entry.id,
      ...(entry.path ? { path: entry.path } : {}),
      ...(entry.track ? { track: entry.track } : {}),
    });
  }

  // Audio fetched for playing; episodes and entries without a track have
  // nothing to fetch.
  fileFor(entry: PlayerEntry): Promise<string> {
    if (!entry.track || entry.track.direct) return Promise.reject(new Error("nothing to fetch"));
    return this.deps.core.playSource({ id: entry.id, track: entry.track });
  }

  private prefetch(index: number): void {
    const next = this.queue[index];
    if (!next || next.path || !next.track || this.deps.libraryPath(next.id) !== undefined) return;
    this.fileFor(next).catch(() => {});
  }

  private race(source: Promise<string>): Promise<Race> {
    const clock = this.deps.clock;
    return new Promise<Race>((resolve) => {
      const timer = clock.setTimeout(() => resolve({ kind: "timedOut" }), sourceWaitMs);
      source.then(
        (url) => {
          clock.clearTimeout(timer);
          resolve({ kind: "address", url });
        },
        () => {
          clock.clearTimeout(timer);
          resolve({ kind: "failed" });
        },
      );
    });
  }
}
