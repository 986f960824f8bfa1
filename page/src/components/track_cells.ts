// What the cells of a track row show, decided apart from drawing them.

// The latest download of a row's track, as far as its row shows it.
export interface RowItem {
  key: string;
  state: string;
  progress: number;
  error?: string | null;
}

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

// The first that applies wins: the player, then the download, then the
// library, then the selection. A cancelled download shows nothing of its own.
export function numberCell({ current, item, inLibrary, selected, index }: NumberCellInputs): NumberCell {
  if (current === "loading") return { kind: "loading" };
  if (current) return { kind: "note", moving: current === "playing" };
  switch (item?.state) {
    case "downloading":
      return { kind: "ring", progress: item.progress };
    case "encoding":
      return { kind: "ring", progress: 100 };
    case "queued":
    case "matching":
      return { kind: "waiting" };
    case "failed":
      return { kind: "failed", key: item.key, error: item.error ?? "" };
    case "done":
    case "skipped":
      return { kind: "done" };
  }
  if (inLibrary) return { kind: "done" };
  if (selected) return { kind: "selected" };
  return { kind: "number", n: index + 1 };
}

export interface TableColumns {
  plays: boolean;
  album: boolean;
}

export function gridTemplate({ plays, album }: TableColumns): string {
  return (
    "48px 64px minmax(0, 1fr) " +
    (plays ? "150px " : "") +
    "80px " +
    (album ? "minmax(0, 0.55fr) " : "") +
    "44px"
  );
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
