// The player bar at the foot of the main column, while there is a current entry.

import { IconButton } from "../../components/icon_button";
import { panels } from "../../shell/app";
import { useStore } from "../../changes/use_follow";
import { player } from "../../state/playback/page_player";
import { uiText } from "../../strings";
import { Cover } from "../../components/cover";
import { SeekRow, StatusLine, Transport, VolumeControls } from "./player_controls";
import "./player.css";

export function PlayerBar() {
  useStore(player);
  const entry = player.current;
  if (!entry) return null;
  const openView = () => panels.setNowPlaying(true);
  return (
    <footer class="player-bar">
      <button type="button" class="player-entry" data-tip={uiText("nowPlaying")} onClick={openView}>
        <Cover src={entry.cover} class="player-cover" />
        <span class="player-entry-text">
          <span class="player-title">{entry.title}</span>
          <StatusLine player={player} />
        </span>
      </button>
      <div class="player-centre">
        <Transport player={player} />
        <SeekRow player={player} />
      </div>
      <div class="player-right">
        <IconButton icon="lyrics" label={uiText("lyricsButton")} onClick={openView} />
        <VolumeControls player={player} />
        <IconButton icon="chevronUp" label={uiText("nowPlaying")} onClick={openView} />
      </div>
    </footer>
  );
}
