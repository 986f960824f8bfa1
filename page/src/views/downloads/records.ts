// The queue's records as the downloads views read them.

import type { ItemState } from "./batch_texts";

export interface SourceCandidate {
  url: string;
  title: string;
  duration: number | null; // whole seconds
  artists: string[];
  album: string | null;
  views: number | null;
  provider: string;
  rank: number;
}

export interface Track {
  id: string;
  title: string;
  artists: { name: string; id?: string }[];
  album?: string;
  durationMs?: number;
  cover?: string;
  thumbnail?: string;
}

export interface Batch {
  id: string;
  source?: string;
  title: string;
  cover: string | null;
  createdAt: number;
  done: boolean;
  folder: string;
  cancelled?: boolean;
}

export interface QueueItem {
  key: string;
  batchId: string;
  track: Track;
  index: number;
  subfolder?: string;
  state: ItemState;
  progress: number;
  speed?: string;
  path?: string;
  sourceUrl?: string;
  matchedBy?: string;
  error?: string;
  candidates?: SourceCandidate[];
}
