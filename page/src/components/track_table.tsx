// A list of tracks to read, tick, play and download: a header and one row per
// track on a shared grid. The table redraws when its tracks, the ticks or
// the library change; each row follows its own download and play state.

import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { Selection } from "../state/browse/selection";
import { uiText } from "../strings";
import type { Track } from "../api/records";
import { rowKey } from "./row_keys";
import { albumNameOf, hasPlayCounts, narrowGrids } from "./track_cells";
import { TrackRow, type RowActions, type RowServices } from "./track_row";
import "./track_table.css";

export interface TableServices extends RowServices {
  play(tracks: readonly Track[], start: number): void;
  // The ids among these whose saved file (any format) is still there.
  inLibrary(trackIds: string[]): Promise<string[]>;
  subscribeLibrary(listener: () => void): () => void;
}

interface TrackTableProps {
  tracks: readonly Track[];
  selection: Selection;
  onSelectionChange: (selection: Selection) => void;
  onDownload: (track: Track) => void;
  showAlbum?: boolean;
  albumNames?: Readonly<Record<string, string>>;
  services: TableServices;
}

// Which of the tracks are in the library, asked again whenever the library
// changes; only the newest answer counts.
function useInLibrary(tracks: readonly Track[], services: TableServices): ReadonlySet<string> {
  const [present, setPresent] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    let asked = 0;
    const ask = () => {
      const mine = ++asked;
      services
        .inLibrary(tracks.map((track) => track.id))
        .then((ids) => {
          if (mine === asked) setPresent(new Set(ids));
        })
        .catch(() => {});
    };
    ask();
    const stop = services.subscribeLibrary(ask);
    return () => {
      asked = -1;
      stop();
    };
  }, [tracks, services]);
  return present;
}

// Rows drawn in the first pass, then in each later frame: a long list shows
// its first screens at once and the rest a frame later, instead of holding
// the whole page back.
export const firstRows = 40;
const rowsPerFrame = 70;

function useRowsDrawn(total: number): number {
  const [drawn, setDrawn] = useState(Math.min(total, firstRows));
  useEffect(() => {
    if (drawn >= total) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setDrawn((now) => Math.min(total, now + rowsPerFrame)));
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [drawn, total]);
  return Math.min(drawn, total);
}

export function TrackTable(props: TrackTableProps) {
  const { tracks, selection, showAlbum = false, albumNames, services } = props;
  const plays = hasPlayCounts(tracks);
  const columns = useMemo(() => ({ plays, album: showAlbum }), [plays, showAlbum]);
  const present = useInLibrary(tracks, services);
  const drawn = useRowsDrawn(tracks.length);
  // The row that holds the table's one tab stop: the one focused last.
  const [active, setActive] = useState(0);
  const tabStop = Math.min(active, Math.max(0, tracks.length - 1));
  const table = useRef<HTMLDivElement>(null);

  // Rows keep one actions object; it reads the newest props when used.
  const latest = useRef(props);
  latest.current = props;
  const actions = useMemo<RowActions>(
    () => ({
      click: (index, shift) => {
        const { tracks: rows, selection: now, onSelectionChange } = latest.current;
        onSelectionChange(now.click(rows, index, shift));
      },
      focused: (index) => setActive(index),
      play: (index) => latest.current.services.play(latest.current.tracks, index),
      download: (track) => latest.current.onDownload(track),
    }),
    [],
  );

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const row = (event.target as Element).closest<HTMLElement>(".track-row");
    if (!row) return;
    const index = Number(row.dataset.index);
    const action = rowKey(event.key, index, tracks.length);
    // Space and Enter on a row's own button press that button.
    if (!action || (action.kind === "tick" && event.target !== row)) return;
    event.preventDefault();
    event.stopPropagation();
    if (action.kind === "tick") actions.click(index, event.shiftKey);
    else table.current?.querySelector<HTMLElement>(`.track-row[data-index="${action.to}"]`)?.focus();
  };

  const shape = `track-table${plays ? " with-plays" : ""}${showAlbum ? " with-album" : ""}`;
  return (
    <div
      class={shape}
      ref={table}
      role="grid"
      aria-multiselectable="true"
      style={narrowGrids(columns)}
      onKeyDown={onKeyDown}
    >
      <div class="track-head" role="row">
        <div class="cell number-cell" role="columnheader">
          #
        </div>
        <div class="cell" role="columnheader" />
        <div class="cell" role="columnheader">
          {uiText("colTitle")}
        </div>
        {plays && (
          <div class="cell plays-cell" role="columnheader">
            {uiText("colPlaying")}
          </div>
        )}
        <div class="cell time-cell" role="columnheader">
          {uiText("colTime")}
        </div>
        {showAlbum && (
          <div class="cell album-cell" role="columnheader">
            {uiText("colAlbum")}
          </div>
        )}
        <div class="cell" role="columnheader" />
      </div>
      {tracks.slice(0, drawn).map((track, index) => (
        <TrackRow
          // A list may hold one track twice.
          key={`${index}:${track.id}`}
          track={track}
          index={index}
          selected={selection.has(track.id)}
          inLibrary={present.has(track.id)}
          albumName={showAlbum ? albumNameOf(track, albumNames) : ""}
          columns={columns}
          tabbable={index === tabStop}
          actions={actions}
          services={services}
        />
      ))}
    </div>
  );
}
