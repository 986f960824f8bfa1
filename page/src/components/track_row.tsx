// One row of a track table. It follows its own track in the download queue
// and the player, so that a progress tick or a change of the playing track
// redraws only the rows concerned.

import { useState } from "preact/hooks";
import { pure } from "../changes/pure";
import { useFollow } from "../changes/use_follow";
import { formatCount, formatDuration, uiText } from "../strings";
import type { Track } from "../api/records";
import { Cover } from "./cover";
import { Icon } from "./icon";
import { IconButton } from "./icon_button";
import { ProgressRing } from "./progress_ring";
import { Spinner } from "./spinner";
import { numberCell, type CurrentMode, type NumberCell, type TableColumns } from "./track_cells";
import type { TrackStatus } from "../state/browse/queue_index";

// What rows read from the queue and the player, and what they do.
export interface RowServices {
  statusOf(trackId: string): TrackStatus;
  subscribeStatus(trackId: string, listener: () => void): () => void;
  modeFor(trackId: string): CurrentMode;
  subscribeMode(trackId: string, listener: () => void): () => void;
  retry(itemKey: string): void;
  reveal(path: string): void;
  revealLabel(): string;
}

// What the table hands every row; the same object for the table's lifetime.
export interface RowActions {
  click(index: number, shift: boolean): void;
  // The row (or one of its buttons) took the focus.
  focused(index: number): void;
  play(index: number): void;
  download(track: Track): void;
}

interface TrackRowProps {
  track: Track;
  index: number;
  selected: boolean;
  inLibrary: boolean;
  albumName: string;
  columns: TableColumns;
  // The row that holds the table's one tab stop.
  tabbable: boolean;
  actions: RowActions;
  services: RowServices;
}

function fromKeyboard(element: Element): boolean {
  try {
    return element.matches(":focus-visible");
  } catch {
    // An engine that cannot tell: as if from the keyboard.
    return true;
  }
}

// Clicks on the row's own buttons are not clicks on the row.
const own = (event: Event) => event.stopPropagation();

function NumberContent({ cell, services, tabIndex }: { cell: NumberCell; services: RowServices; tabIndex: number }) {
  switch (cell.kind) {
    case "loading":
    case "waiting":
      return <Spinner size={16} />;
    case "note":
      return <Icon name="note" size={18} class={cell.moving ? "note moving" : "note"} />;
    case "ring":
      return <ProgressRing progress={cell.progress} />;
    case "failed":
      return (
        <IconButton
          icon="alert"
          size={18}
          class="row-alert"
          tabIndex={tabIndex}
          label={uiText("retry")}
          tip={cell.error || uiText("retry")}
          onClick={(event) => {
            own(event);
            services.retry(cell.key);
          }}
          onDblClick={own}
        />
      );
    case "done":
      return <Icon name="check" size={18} class="row-check" />;
    case "selected":
      return (
        <span class="row-ticked">
          <Icon name="check" size={14} />
        </span>
      );
    case "number":
      return <span class="row-number">{cell.n}</span>;
  }
}

function TrackRowView(props: TrackRowProps) {
  const { track, index, selected, inLibrary, albumName, columns, tabbable, actions, services } = props;
  const status = useFollow(
    (listener) => services.subscribeStatus(track.id, listener),
    () => services.statusOf(track.id),
    [track.id],
  );
  const current = useFollow(
    (listener) => services.subscribeMode(track.id, listener),
    () => services.modeFor(track.id),
    [track.id],
  );
  // The play and download buttons exist only under the pointer or the focus:
  // hundreds of rows would otherwise each carry two of them, unseen.
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const near = hovered || focused;
  const cell = numberCell({ current, item: status.item, inLibrary, selected, index });
  // The failed mark is a retry button of its own; it stays.
  const playable = near && !current && cell.kind !== "failed";
  const image = track.thumbnail || track.cover;
  const saved = inLibrary && status.path;
  // Only the row with the tab stop lets Tab into its buttons.
  const buttonTab = tabbable ? 0 : -1;
  return (
    <div
      class={`track-row inset-focus${selected ? " selected" : ""}${current ? " current" : ""}`}
      role="row"
      tabIndex={tabbable ? 0 : -1}
      data-index={index}
      aria-selected={selected}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onFocusCapture={(event) => {
        // A click focuses the row too; its buttons stay for the keyboard only.
        setFocused(fromKeyboard(event.target as Element));
        actions.focused(index);
      }}
      onBlurCapture={(event) => {
        const next = event.relatedTarget as Node | null;
        if (!next || !event.currentTarget.contains(next)) setFocused(false);
      }}
      onMouseDown={(event) => {
        // Shift extends the ticks; it should not also select the page's text.
        if (event.shiftKey) event.preventDefault();
      }}
      onClick={(event) => actions.click(index, event.shiftKey)}
      onDblClick={() => actions.play(index)}
    >
      <div class="cell number-cell" role="gridcell" data-state={cell.kind}>
        {playable ? (
          <IconButton
            icon="play"
            size={18}
            class="row-play"
            tabIndex={buttonTab}
            label={uiText("play")}
            onClick={(event) => {
              own(event);
              actions.play(index);
            }}
            onDblClick={own}
          />
        ) : (
          <NumberContent cell={cell} services={services} tabIndex={buttonTab} />
        )}
      </div>
      <div class="cell cover-cell" role="gridcell">
        <Cover src={image} class="row-cover" lazy />
      </div>
      <div class="cell title-cell" role="gridcell">
        <span class="row-title">
          <span class="row-title-text">{track.title}</span>
          {track.explicit && <span class="explicit-badge">E</span>}
        </span>
        <span class="row-artists">{track.artists.map((artist) => artist.name).join(", ")}</span>
      </div>
      {columns.plays && (
        <div class="cell plays-cell mono" role="gridcell">
          {typeof track.playcount === "number" ? formatCount(track.playcount) : ""}
        </div>
      )}
      <div class="cell time-cell mono" role="gridcell">
        {formatDuration(track.durationMs)}
      </div>
      {columns.album && (
        <div class="cell album-cell" role="gridcell">
          {albumName}
        </div>
      )}
      <div class="cell action-cell" role="gridcell">
        {saved ? (
          <IconButton
            icon="folder"
            size={18}
            tabIndex={buttonTab}
            label={services.revealLabel()}
            onClick={(event) => {
              own(event);
              services.reveal(saved);
            }}
            onDblClick={own}
          />
        ) : (
          near && (
            <IconButton
              icon="download"
              size={18}
              class="row-download"
              tabIndex={buttonTab}
              label={uiText("downloadN", { n: 1 })}
              onClick={(event) => {
                own(event);
                actions.download(track);
              }}
              onDblClick={own}
            />
          )
        )}
      </div>
    </div>
  );
}

export const TrackRow = pure(TrackRowView);
