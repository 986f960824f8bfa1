// The page's one player and lyrics panel, on one audio element, with the core
// behind them for sources, fetches, previews and lyrics.

import { invoke } from "../bridge/client";
import { LyricsPanel, type TrackLyrics } from "./lyrics_panel";
import { linkMediaSession, publishMetadata } from "./media_session";
import { Player, type BatchItemLike, type PlayerTrack } from "./player";
import { realTimers, type Timers } from "./timer";

// Position updates are spaced by a monotonic clock.
const clock: Timers = { ...realTimers, now: () => performance.now() };

const session = "mediaSession" in navigator ? navigator.mediaSession : null;

function library(): Record<string, string> {
  return {};
}

function batchItems(_batchId: string): BatchItemLike[] {
  return [];
}

export const player = new Player({
  audio: typeof Audio === "undefined" ? null : new Audio(),
  clock,
  core: {
    playSource: async (entry) => (await invoke<{ url: string }>("play_source", entry)).url,
    keepFetches: (trackIds) => void invoke("keep_fetches", { trackIds }).catch(() => {}),
    previewUrl: (track: PlayerTrack) =>
      invoke<string | null>("preview_url", { track }).catch(() => null),
  },
  libraryPath: (trackId) => library()[trackId],
  batchItems,
  setMediaMetadata: session
    ? (metadata) => publishMetadata(session, (init) => new MediaMetadata(init), metadata)
    : undefined,
});

if (session) linkMediaSession(player, session);

export const lyricsPanel = new LyricsPanel(
  player,
  (entry) =>
    invoke<TrackLyrics>("lyrics_for", {
      key: entry.id,
      ...(entry.track ? { track: entry.track } : {}),
      ...(entry.path ? { path: entry.path } : {}),
    }),
  clock,
);

export const setFullScreen = (on: boolean) => invoke("set_full_screen", { on });

// Scripts that check the real window reach the player through its inspector.
(globalThis as { sondrelPlayer?: Player }).sondrelPlayer = player;
