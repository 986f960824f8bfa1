// The batch page's marks: the first cell of each row and the round play
// button, decided apart from drawing them.

import type { IconName } from "../../components/icon";
import { itemMark, type ItemMark } from "../../components/item_mark";
import type { TextKey } from "../../strings";
import type { ItemState } from "../../api/records";

// What the page needs of the player: its current entry and whether it plays.
export interface PlayingNow {
  currentId: string | null;
  playing: boolean;
}

export type RowMark = { kind: "note"; paused: boolean } | ItemMark;

export function rowMark(item: { state: ItemState; progress: number }, isCurrent: boolean, playing: boolean): RowMark {
  return isCurrent ? { kind: "note", paused: !playing } : itemMark(item);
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
