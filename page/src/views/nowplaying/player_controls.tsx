// The transport, seek row and volume controls, shared by the player bar and
// the now-playing view.

import { Icon } from "../../components/icon";
import { IconButton } from "../../components/icon_button";
import { Spinner } from "../../components/spinner";
import type { Player } from "../../state/playback/player";
import { formatDuration, uiText } from "../../strings";

// How far a slider's played part reaches, for its drawn track.
export function rangeFill(value: number, max: number): Record<string, string> {
  const share = max > 0 ? Math.min(1, Math.max(0, value / max)) : 0;
  return { "--fill": `${Math.round(share * 1000) / 10}%` };
}

function clock(seconds: number): string {
  return formatDuration(seconds * 1000) || "0:00";
}

// What the line under the title says.
export function statusLine(player: Player): { text: string; isError: boolean } {
  const entry = player.current;
  if (player.error) return { text: player.error, isError: true };
  if (player.loading) return { text: uiText("fetchingAudio"), isError: false };
  const artists = entry?.artists ?? "";
  if (player.preview) return { text: `${artists} · ${uiText("previewOnly")}`, isError: false };
  return { text: artists, isError: false };
}

export function StatusLine({ player }: { player: Player }) {
  const { text, isError } = statusLine(player);
  return <div class={isError ? "player-status is-error" : "player-status"}>{text}</div>;
}

export function Transport({ player }: { player: Player }) {
  const atLast = player.index >= player.queue.length - 1;
  const action = player.playing ? "pause" : "play";
  return (
    <div class="player-transport">
      <IconButton icon="prev" label={uiText("previous")} onClick={() => void player.prev()} />
      <button
        type="button"
        class="player-toggle"
        aria-label={uiText(action)}
        data-tip={uiText(action)}
        onClick={() => player.toggle()}
      >
        {player.loading ? <Spinner size={18} /> : <Icon name={action} size={22} />}
      </button>
      <IconButton
        icon="next"
        label={uiText("next")}
        disabled={atLast}
        onClick={() => void player.next()}
      />
    </div>
  );
}

export function SeekRow({ player }: { player: Player }) {
  const { duration } = player;
  return (
    <div class="player-seek">
      <span class="mono player-clock">{clock(player.time)}</span>
      <input
        type="range"
        class="range"
        style={rangeFill(Math.min(player.time, duration), duration)}
        aria-label="Seek"
        min={0}
        max={duration > 0 ? duration : 1}
        step={0.5}
        value={Math.min(player.time, duration)}
        disabled={duration === 0}
        onInput={(event) => player.seek(Number(event.currentTarget.value))}
      />
      <span class="mono player-clock">{clock(duration)}</span>
    </div>
  );
}

export function VolumeControls({ player }: { player: Player }) {
  const silent = player.muted || player.volume === 0;
  return (
    <div class="player-volume">
      <IconButton
        icon={silent ? "muted" : "volume"}
        label={uiText("mute")}
        onClick={() => player.toggleMute()}
      />
      <input
        type="range"
        class="range"
        style={rangeFill(player.muted ? 0 : player.volume, 1)}
        aria-label="Volume"
        min={0}
        max={1}
        step={0.01}
        value={player.muted ? 0 : player.volume}
        onInput={(event) => player.setVolume(Number(event.currentTarget.value))}
      />
    </div>
  );
}
