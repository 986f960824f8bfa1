// What the cells of a track row show, decided apart from drawing them.

import type { QueueItem } from "../api/records";
import { itemMark } from "./item_mark";

// A queue item as far as a row of the track tables or the batch page shows it.
export type RowItem = Pick<QueueItem, "key" | "state" | "progress" | "error">;

// How the player holds the row's track: not at all, or as its current entry.
export type CurrentMode = "loading" | "playing" | "paused" | null;

export type NumberCell =
  | { kind: "loading" }
  | { kind: "note"; moving: boolean }
  | { kind: "ring"; progress: number }
  | { kind: "waiting" }
  | { kind: "failed"; key: string; error: string }
  | { kind: "done" }
  | { kind: "selected" }
  | { kind: "number"; n: number };

export interface NumberCellInputs {
  current: CurrentMode;
  item: RowItem | null;
  inLibrary: boolean;
  selected: boolean;
  index: number;
}

// The first that applies wins: the player, then a download under way or
// failed, then the tick, then a finished download or the library (a ticked
// row that is already saved still shows that it is ticked). A cancelled
// download shows nothing of its own.
export function numberCell({ current, item, inLibrary, selected, index }: NumberCellInputs): NumberCell {
  if (current === "loading") return { kind: "loading" };
  if (current) return { kind: "note", moving: current === "playing" };
  const mark = item ? itemMark(item) : null;
  if (mark?.kind === "ring" || mark?.kind === "waiting") return mark;
  if (item && mark?.kind === "failed") return { kind: "failed", key: item.key, error: item.error ?? "" };
  if (selected) return { kind: "selected" };
  if (inLibrary || mark?.kind === "done") return { kind: "done" };
  return { kind: "number", n: index + 1 };
}

export interface TableColumns {
  plays: boolean;
  album: boolean;
}

// The table's grid at full width; narrower tables drop the plays column first,
// then the album (see track_table.css), so that the title keeps its room.
export function gridTemplate({ plays, album }: TableColumns): string {
  return (
    "48px 64px minmax(0, 1fr) " +
    (plays ? "150px " : "") +
    "80px " +
    (album ? "minmax(0, 0.55fr) " : "") +
    "44px"
  );
}

export function narrowGrids(columns: TableColumns): Record<string, string> {
  return {
    "--track-grid": gridTemplate(columns),
    "--track-grid-no-plays": gridTemplate({ ...columns, plays: false }),
    "--track-grid-bare": gridTemplate({ plays: false, album: false }),
  };
}

export function hasPlayCounts(tracks: ReadonlyArray<{ playcount?: number | null }>): boolean {
  return tracks.some((track) => typeof track.playcount === "number");
}

export function albumNameOf(
  track: { album?: string | null; albumId?: string | null },
  albumNames: Readonly<Record<string, string>> | undefined,
): string {
  if (track.album) return track.album;
  return (track.albumId && albumNames?.[track.albumId]) || "";
}
