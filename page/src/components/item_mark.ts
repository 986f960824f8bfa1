// How far a queue item has come, as the first cell of its row shows it, in
// the track tables and on the batch page alike.

import type { ItemState } from "../api/records";

export type ItemMark =
  | { kind: "ring"; progress: number }
  | { kind: "waiting" }
  | { kind: "failed" }
  | { kind: "cancelled" }
  | { kind: "done" };

export function itemMark({ state, progress }: { state: ItemState; progress: number }): ItemMark {
  switch (state) {
    case "downloading":
      return { kind: "ring", progress };
    case "encoding":
      return { kind: "ring", progress: 100 };
    case "queued":
    case "matching":
      return { kind: "waiting" };
    case "failed":
      return { kind: "failed" };
    case "cancelled":
      return { kind: "cancelled" };
    default:
      return { kind: "done" };
  }
}
