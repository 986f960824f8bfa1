// The page's one player and lyrics panel, on one audio element, with the core
// behind them for sources, fetches, previews and lyrics.

import * as api from "../api/commands";
import type { Track } from "../api/records";
import { queue } from "./core_state";
import { LyricsPanel, type TrackLyrics } from "./lyrics_panel";
import { linkMediaSession, publishMetadata } from "./media_session";
import { Player, type BatchItemLike, type PlayerTrack } from "./player";
import { realTimers, type Timers } from "./timer";

// Position updates are spaced by a monotonic clock.
const clock: Timers = { ...realTimers, now: () => performance.now() };

const session = "mediaSession" in navigator ? navigator.mediaSession : null;

// The player hands on the records the core gave it.
const asTrack = (track: PlayerTrack) => track as Track;

function batchItems(batchId: string): BatchItemLike[] {
  return queue.batchItems(batchId);
}

export const player = new Player({
  audio: typeof Audio === "undefined" ? null : new Audio(),
  clock,
  core: {
    playSource: async ({ id, path, track }) =>
      (await api.playSource({ id, path, track: track && asTrack(track) })).url,
    keepFetches: (trackIds) => void api.keepFetches({ trackIds }).catch(() => {}),
    previewUrl: (track: PlayerTrack) =>
      api.previewUrl({ track: asTrack(track) }).catch(() => null),
  },
  libraryPath: (trackId) => queue.library.get(trackId),
  batchItems,
  setMediaMetadata: session
    ? (metadata) => publishMetadata(session, (init) => new MediaMetadata(init), metadata)
    : undefined,
});

if (session) linkMediaSession(player, session);

export const lyricsPanel = new LyricsPanel(
  player,
  (entry) =>
    api.lyricsFor({
      key: entry.id,
      ...(entry.track ? { track: asTrack(entry.track) } : {}),
      ...(entry.path ? { path: entry.path } : {}),
    }) as Promise<TrackLyrics>,
  clock,
);

export const setFullScreen = (on: boolean) => api.setFullScreen({ on });

// Scripts that check the real window reach the player through its inspector.
(globalThis as { sondrelPlayer?: Player }).sondrelPlayer = player;
