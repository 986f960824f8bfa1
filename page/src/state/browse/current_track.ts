// Which track the player holds and how, told only to the rows whose answer
// changed: the player publishes its position four times a second, and no row
// cares about that.

import type { CurrentMode } from "../../components/track_cells";
import { KeyedListeners } from "../../changes/keyed_listeners";

export interface PlayerLike {
  readonly current?: { id: string } | undefined;
  readonly loading: boolean;
  readonly playing: boolean;
  subscribe(listener: () => void): () => void;
}

function modeOf(player: PlayerLike): CurrentMode {
  if (!player.current) return null;
  return player.loading ? "loading" : player.playing ? "playing" : "paused";
}

export class CurrentTrack {
  private id: string | null;
  private mode: CurrentMode;
  private readonly rows = new KeyedListeners();

  constructor(player: PlayerLike) {
    this.id = player.current?.id ?? null;
    this.mode = modeOf(player);
    player.subscribe(() => {
      const id = player.current?.id ?? null;
      const mode = modeOf(player);
      if (id === this.id && mode === this.mode) return;
      const before = this.id;
      this.id = id;
      this.mode = mode;
      if (before !== null) this.rows.notify(before);
      if (id !== null && id !== before) this.rows.notify(id);
    });
  }

  modeFor(trackId: string): CurrentMode {
    return trackId === this.id ? this.mode : null;
  }

  subscribeTrack(trackId: string, listener: () => void): () => void {
    return this.rows.add(trackId, listener);
  }
}
