// The batch page's marks: the first cell of each row and the round play
// button, decided apart from drawing them.

import type { IconName } from "../../components/icon";
import type { TextKey } from "../../strings";
import type { ItemState } from "../../api/records";

// What the page needs of the player: its current entry and whether it plays.
export interface PlayingNow {
  currentId: string | null;
  playing: boolean;
}

export type RowMark =
  | { kind: "note"; paused: boolean }
  | { kind: "ring"; progress: number }
  | { kind: "spinner" }
  | { kind: "failed" }
  | { kind: "cancelled" }
  | { kind: "finished" };

export function rowMark(item: { state: ItemState; progress: number }, isCurrent: boolean, playing: boolean): RowMark {
  if (isCurrent) return { kind: "note", paused: !playing };
  switch (item.state) {
    case "downloading":
      return { kind: "ring", progress: item.progress };
    case "encoding":
      return { kind: "ring", progress: 100 };
    case "queued":
    case "matching":
      return { kind: "spinner" };
    case "failed":
      return { kind: "failed" };
    case "cancelled":
      return { kind: "cancelled" };
    default:
      return { kind: "finished" };
  }
}

export const ringLength = 50.3;

// The part of the ring's circle that the stroke covers.
export function ringDash(progress: number): number {
  const share = Math.min(100, Math.max(0, progress)) / 100;
  return share * ringLength;
}

export interface PlayButton {
  icon: IconName;
  label: TextKey;
  disabled: boolean;
  // Pauses or resumes the player rather than starting the batch over.
  toggles: boolean;
}

export function playButton(trackIds: readonly string[], now: PlayingNow): PlayButton {
  const holdsCurrent = now.currentId !== null && trackIds.includes(now.currentId);
  const pauses = holdsCurrent && now.playing;
  return {
    icon: pauses ? "pause" : "play",
    label: pauses ? "pause" : "play",
    disabled: trackIds.length === 0,
    toggles: holdsCurrent,
  };
}
