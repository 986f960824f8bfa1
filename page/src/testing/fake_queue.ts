// The page's copy of the queue as rows read it, for tests: each track's latest
// item and saved file, set by hand.

import type { ItemState } from "../api/records";
import type { RowItem } from "../components/track_cells";
import type { QueueSource } from "../state/browse/queue_index";

export class FakeQueue implements QueueSource {
  readonly latest = new Map<string, RowItem>();
  readonly library = new Map<string, string>();

  latestFor(trackId: string): RowItem | undefined {
    return this.latest.get(trackId);
  }

  libraryPath(trackId: string): string | undefined {
    return this.library.get(trackId);
  }

  librarySize(): number {
    return this.library.size;
  }
}

export const rowItem = (trackId: string, state: ItemState, progress = 0, error?: string): RowItem => ({
  key: `b:${trackId}`,
  state,
  progress,
  error,
});
