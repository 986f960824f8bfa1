// What the history list and the batch page reckon from a batch: where it came
// from, how many of its tracks are finished, and how far along it is.

import type { QueueItem, QueuePause, Track } from "../../api/records";
import type { TextKey } from "../../strings";

export type Service = "spotify" | "apple";

export interface SourceLabel {
  service: Service;
  kind: TextKey;
}

const kindKeys: Readonly<Record<string, TextKey>> = {
  album: "album",
  playlist: "playlist",
  artist: "artist",
  track: "song",
  search: "searchKind",
  podcast: "podcast",
};

// "album:…" and "podcast:…" are Spotify's (podcasts open through Spotify);
// Apple's sources name their kind second ("apple:album:…").
export function sourceLabel(source: string | null | undefined): SourceLabel | null {
  if (!source) return null;
  const parts = source.split(":");
  const service: Service = parts[0] === "apple" ? "apple" : "spotify";
  const word = service === "apple" ? parts[1] : parts[0];
  const kind = word !== undefined && Object.hasOwn(kindKeys, word) ? kindKeys[word] : undefined;
  return kind ? { service, kind } : null;
}

export type CountedItem = Pick<QueueItem, "state" | "progress">;

export interface BatchCounts {
  // Every item but those the library already had.
  counted: number;
  done: number;
  failed: number;
  cancelled: number;
  skipped: number;
}

export function batchCounts(items: readonly CountedItem[]): BatchCounts {
  const counts = { counted: 0, done: 0, failed: 0, cancelled: 0, skipped: 0 };
  for (const { state } of items) {
    if (state === "skipped") {
      counts.skipped++;
      continue;
    }
    counts.counted++;
    if (state === "done") counts.done++;
    else if (state === "failed") counts.failed++;
    else if (state === "cancelled") counts.cancelled++;
  }
  return counts;
}

function itemShare({ state, progress }: CountedItem): number {
  switch (state) {
    case "done":
    case "failed":
    case "cancelled":
      return 1;
    case "downloading":
      return (progress / 100) * 0.9;
    case "encoding":
      return 0.95;
    default:
      return 0;
  }
}

// 0..1; a batch with nothing to fetch is complete.
export function batchProgress(items: readonly CountedItem[]): number {
  let counted = 0;
  let sum = 0;
  for (const item of items) {
    if (item.state === "skipped") continue;
    counted++;
    sum += itemShare(item);
  }
  return counted === 0 ? 1 : sum / counted;
}

export type HoldingPause = QueuePause;

export type HeldItem = Pick<QueueItem, "state"> & { track?: Partial<Track> };

// The queue's hold when it keeps this batch waiting: the batch has tracks
// still to fetch from YouTube (episodes come from their own hosts).
export function heldBy<P extends HoldingPause>(
  pause: P | null | undefined,
  batch: { done: boolean },
  items: readonly HeldItem[],
): P | null {
  if (!pause || batch.done) return null;
  return items.some((item) => item.state === "queued" && !item.track?.direct) ? pause : null;
}
