// The lyrics panel of the now-playing view: timed lines that follow the music
// and scroll the current one to the middle, or the plain text.

import { useEffect, useRef } from "preact/hooks";
import { useStore } from "../../changes/use_follow";
import type { LyricsPanel } from "../../state/playback/lyrics_panel";
import type { Player } from "../../state/playback/player";
import { uiText } from "../../strings";

export function LyricsView({ panel, player }: { panel: LyricsPanel; player: Player }) {
  useStore(panel);
  useStore(player);
  const list = useRef<HTMLDivElement>(null);
  const content = panel.content;
  const current = panel.currentLine();

  useEffect(() => {
    const box = list.current;
    const line = box?.children[current] as HTMLElement | undefined;
    if (!box || !line || !panel.mayScroll()) return;
    const top = line.offsetTop - box.offsetTop - (box.clientHeight - line.offsetHeight) / 2;
    box.scrollTo({ top, behavior: "smooth" });
  }, [current, content]);

  if (content.kind === "finding") return <p class="lyrics-note">{uiText("findingLyrics")}</p>;
  if (content.kind === "none") return <p class="lyrics-note">{uiText("noLyrics")}</p>;
  if (content.kind === "plain") return <div class="lyrics-plain">{content.text}</div>;
  const synced = panel.synced;
  return (
    <div class="lyrics">
      {!synced && <p class="lyrics-note">{uiText("lyricsPreview")}</p>}
      <div class="lyrics-lines" ref={list} onWheel={() => panel.wheel()}>
        {content.lines.map((line, index) => (
          <button
            type="button"
            key={index}
            class={`lyrics-line is-${panel.markOf(index, current)}`}
            aria-current={index === current ? "true" : undefined}
            disabled={!synced}
            onClick={() => panel.pressLine(index)}
          >
            {line.text || "♪"}
          </button>
        ))}
      </div>
    </div>
  );
}
