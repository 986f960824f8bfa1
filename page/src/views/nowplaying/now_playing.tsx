// The now-playing view over the whole window, always in the dark palette:
// the cover blurred behind, the large cover, the lyrics and the controls.

import { useEffect, useRef, useState } from "preact/hooks";
import { Cover } from "../../components/cover";
import { useFocusTrap } from "../../components/focus_trap";
import { IconButton } from "../../components/icon_button";
import { insideHost } from "../../shell/app";
import { useStore } from "../../changes/use_follow";
import { FullScreenSwitch } from "../../state/playback/full_screen";
import { lyricsPanel, player, setFullScreen } from "../../state/playback/page_player";
import { uiText } from "../../strings";
import { LyricsView } from "./lyrics_view";
import { SeekRow, StatusLine, Transport, VolumeControls } from "./player_controls";
import "./player.css";

export function NowPlaying({ onClose }: { onClose: () => void }) {
  useStore(player);
  const [fullScreen] = useState(() => new FullScreenSwitch(setFullScreen));
  useStore(fullScreen);
  useEffect(() => {
    lyricsPanel.open();
    return () => {
      lyricsPanel.close();
      void fullScreen.release();
    };
  }, []);
  const view = useRef<HTMLDivElement>(null);
  useFocusTrap(view);
  const entry = player.current;
  // The full-size cover where the track has one; the list thumbnail otherwise.
  const art = entry?.track?.cover || entry?.cover;
  return (
    <div class="now-playing" data-theme="dark" ref={view} role="dialog" aria-modal="true" aria-label={uiText("nowPlaying")} tabIndex={-1}>
      <Cover src={art} class="now-playing-backdrop" />
      <header class="now-playing-head drag-area">
        <IconButton icon="chevronDown" label={uiText("close")} onClick={onClose} />
        {insideHost && (
          <IconButton
            icon={fullScreen.on ? "shrink" : "expand"}
            label={uiText(fullScreen.on ? "exitFullScreen" : "fullScreen")}
            onClick={() => void fullScreen.toggle()}
          />
        )}
      </header>
      <main class="now-playing-body">
        <div class="now-playing-track">
          <Cover src={art} class="player-cover" />
          <div class="now-playing-title">{entry?.title}</div>
          <StatusLine player={player} />
        </div>
        <section class="now-playing-lyrics">
          <LyricsView panel={lyricsPanel} player={player} />
        </section>
      </main>
      <footer class="now-playing-foot">
        <div />
        <div class="player-centre">
          <Transport player={player} />
          <SeekRow player={player} />
        </div>
        <div class="player-right">
          <VolumeControls player={player} />
        </div>
      </footer>
    </div>
  );
}
