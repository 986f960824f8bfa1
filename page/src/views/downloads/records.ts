// The queue's records as the downloads views read them.

export type { Batch, ItemState, QueueItem, SourceCandidate, Track } from "../../api/records";
