// The page's one player and lyrics panel, on one audio element, with the core
// behind them for sources, fetches, previews and lyrics.

import * as api from "../../api/commands";
import { queue } from "../core/core_state";
import { LyricsPanel } from "./lyrics_panel";
import { linkMediaSession, publishMetadata } from "./media_session";
import { Player } from "./player";
import { realTimers, type Timers } from "../window/timer";

// Position updates are spaced by a monotonic clock.
const clock: Timers = { ...realTimers, now: () => performance.now() };

const session = "mediaSession" in navigator ? navigator.mediaSession : null;

export const player = new Player({
  audio: typeof Audio === "undefined" ? null : new Audio(),
  clock,
  core: {
    playSource: async (entry) => (await api.playSource(entry)).url,
    keepFetches: (trackIds) => void api.keepFetches({ trackIds }).catch(() => {}),
    previewUrl: (track) => api.previewUrl({ track }).catch(() => null),
  },
  libraryPath: (trackId) => queue.library.get(trackId),
  batchItems: (batchId) => queue.batchItems(batchId),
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
      ...(entry.track ? { track: entry.track } : {}),
      ...(entry.path ? { path: entry.path } : {}),
    }),
  clock,
);

export const setFullScreen = (on: boolean) => api.setFullScreen({ on });

// Scripts that check the real window reach the player through its inspector.
(globalThis as { sondrelPlayer?: Player }).sondrelPlayer = player;
