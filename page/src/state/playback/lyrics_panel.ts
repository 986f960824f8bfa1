// The now-playing view's lyrics: looked up whenever the current entry changes
// while the view is open, with the line that the music has reached.

import type { LyricLine, TrackLyrics } from "../../api/records";
import type { Player, PlayerEntry } from "./player";
import { Versioned } from "../../changes/versioned";

export type LyricsLookup = (entry: PlayerEntry) => Promise<TrackLyrics>;

export type LyricsContent =
  | { kind: "finding" }
  | { kind: "none" }
  | { kind: "plain"; text: string }
  | { kind: "lines"; lines: LyricLine[] };

export type LineMark = "current" | "past" | "none";

// A line shows this early, so it is up when its words are sung.
const leadSeconds = 0.2;
// A turn of the mouse wheel leaves the scrolling to the user this long.
const wheelPauseMs = 3000;

export class LyricsPanel extends Versioned {
  content: LyricsContent = { kind: "finding" };
  private stopFollowing: (() => void) | null = null;
  private shownId: string | null = null;
  private requests = 0;
  private lastWheel = Number.NEGATIVE_INFINITY;

  constructor(
    private readonly player: Player,
    private readonly lookup: LyricsLookup,
    private readonly clock: { now(): number },
  ) {
    super();
  }

  // Follows the player while the now-playing view is open.
  open(): void {
    if (this.stopFollowing) return;
    this.stopFollowing = this.player.subscribe(() => this.follow());
    this.shownId = null;
    this.follow();
  }

  close(): void {
    this.stopFollowing?.();
    this.stopFollowing = null;
    this.requests += 1;
  }

  // Timed lines move with the music, but not with a preview's 30 seconds.
  get synced(): boolean {
    return this.content.kind === "lines" && !this.player.preview;
  }

  currentLine(): number {
    if (!this.synced || this.content.kind !== "lines") return -1;
    const reached = this.player.time + leadSeconds;
    let current = -1;
    this.content.lines.forEach((line, index) => {
      if (line.time <= reached) current = index;
    });
    return current;
  }

  markOf(index: number, current = this.currentLine()): LineMark {
    if (current < 0) return "none";
    if (index === current) return "current";
    return index < current ? "past" : "none";
  }

  // Pressing a line plays from it.
  pressLine(index: number): void {
    if (this.content.kind !== "lines" || !this.synced) return;
    const line = this.content.lines[index];
    if (line) this.player.seek(line.time);
  }

  wheel(): void {
    this.lastWheel = this.clock.now();
  }

  mayScroll(): boolean {
    return this.clock.now() - this.lastWheel >= wheelPauseMs;
  }

  private follow(): void {
    const entry = this.player.current;
    const id = entry?.id ?? null;
    if (id === this.shownId) return;
    this.shownId = id;
    const request = ++this.requests;
    this.show({ kind: entry ? "finding" : "none" });
    if (!entry) return;
    this.lookup(entry).then(
      (lyrics) => request === this.requests && this.show(contentOf(lyrics)),
      () => request === this.requests && this.show({ kind: "none" }),
    );
  }

  private show(content: LyricsContent): void {
    this.content = content;
    this.publish();
  }
}

function contentOf(lyrics: TrackLyrics): LyricsContent {
  if (lyrics.lines && lyrics.lines.length > 0) return { kind: "lines", lines: lyrics.lines };
  if (lyrics.plain) return { kind: "plain", text: lyrics.plain };
  return { kind: "none" };
}
