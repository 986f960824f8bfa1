// The system media controls (media keys, the desktop's player widget) through
// the page's Media Session: the web view publishes it on the platform's bus
// (MPRIS on Linux) and hands the presses back to the handlers here.

import type { MediaMetadataLike, Player } from "./player";

type ActionHandler = ((details: { seekTime?: number }) => void) | null;

export interface MediaSessionLike {
  metadata: unknown;
  playbackState: "none" | "paused" | "playing";
  setActionHandler(action: string, handler: ActionHandler): void;
}

export type MetadataMaker = (metadata: {
  title: string;
  artist: string;
  artwork: { src: string }[];
}) => unknown;

// What the player tells the controls when an entry starts loading.
export function publishMetadata(
  session: MediaSessionLike,
  makeMetadata: MetadataMaker,
  metadata: MediaMetadataLike,
): void {
  session.metadata = makeMetadata({
    title: metadata.title,
    artist: metadata.artist,
    artwork: metadata.artwork ? [{ src: metadata.artwork }] : [],
  });
}

// Routes the controls' presses to the player and keeps their playing state
// in step with it. Answers the function that stops it.
export function linkMediaSession(player: Player, session: MediaSessionLike): () => void {
  const handlers: [string, ActionHandler][] = [
    ["play", () => player.toggle(true)],
    ["pause", () => player.toggle(false)],
    ["nexttrack", () => void player.next()],
    ["previoustrack", () => void player.prev()],
    ["seekto", (details) => details.seekTime !== undefined && player.seek(details.seekTime)],
  ];
  for (const [action, handler] of handlers) {
    try {
      session.setActionHandler(action, handler);
    } catch {
      // An action this platform does not know.
    }
  }
  const update = () => {
    session.playbackState = !player.current ? "none" : player.playing ? "playing" : "paused";
  };
  update();
  const stop = player.subscribe(update);
  return () => {
    stop();
    for (const [action] of handlers) {
      try {
        session.setActionHandler(action, null);
      } catch {
        // As above.
      }
    }
  };
}
