// The now-playing view over the whole window, always in the dark palette:
// the cover blurred behind, the large cover, the lyrics and the controls.

import { useEffect, useRef, useState } from "preact/hooks";
import { IconButton } from "../../components/icon_button";
import { insideHost } from "../../shell/app";
import { useVersion } from "../../shell/use_version";
import { lyricsPanel, player, setFullScreen } from "../../state/the_player";
import { uiText } from "../../strings";
import { LyricsView } from "./lyrics_view";
import { Cover, SeekRow, StatusLine, Transport, VolumeControls } from "./player_controls";
import "./player.css";

// Full screen as this view switched it; it is switched back when the view closes.
function useFullScreen(): [boolean, () => void] {
  const [on, setOn] = useState(false);
  const switchedOn = useRef(false);
  useEffect(
    () => () => {
      if (switchedOn.current) void setFullScreen(false).catch(() => {});
    },
    [],
  );
  const toggle = () => {
    const next = !on;
    setFullScreen(next).then(
      () => {
        switchedOn.current = next;
        setOn(next);
      },
      () => {},
    );
  };
  return [on, toggle];
}

export function NowPlaying({ onClose }: { onClose: () => void }) {
  useVersion(player);
  const [fullScreen, toggleFullScreen] = useFullScreen();
  useEffect(() => {
    lyricsPanel.open();
    return () => lyricsPanel.close();
  }, []);
  const entry = player.current;
  // The full-size cover where the track has one; the list thumbnail otherwise.
  const art = entry?.track?.cover || entry?.cover;
  return (
    <div class="now-playing" data-theme="dark">
      <Cover src={art} class="now-playing-backdrop" />
      <header class="now-playing-head drag-area">
        <IconButton icon="chevronDown" label={uiText("close")} onClick={onClose} />
        {insideHost && (
          <IconButton
            icon={fullScreen ? "shrink" : "expand"}
            label={uiText(fullScreen ? "exitFullScreen" : "fullScreen")}
            onClick={toggleFullScreen}
          />
        )}
      </header>
      <main class="now-playing-body">
        <div class="now-playing-track">
          <Cover src={art} />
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
