// Download histories laid into a data folder's queue.json before the app
// starts: batches, items and tracks shaped as the queue writes them. Tracks
// carry everything the queue would otherwise ask the services for, so that
// working on them needs no service at all.

import { writeFileSync } from "node:fs";
import { join } from "node:path";

export const video = (id) => `https://www.youtube.com/watch?v=${id.padEnd(11, "0")}`;

export function queueTrack(id, title, more = {}) {
  return {
    id,
    title,
    artists: [{ name: "Ada Lane" }],
    album: "Night Songs",
    albumId: "album0000000000000000001",
    durationMs: 201000,
    trackNumber: 1,
    tracksCount: 10,
    date: "2020-01-01",
    year: 2020,
    ...more,
  };
}

export function queueBatch(id, title, createdAt, more = {}) {
  return { id, source: `album:${id}`, title, cover: null, createdAt, done: true, ...more };
}

// The item of `track` at position `index` of the batch.
export function queueItem(batchId, index, track, state, more = {}) {
  return {
    key: `${batchId}:${track.id}`,
    batchId,
    track,
    index,
    format: "mp3",
    state,
    progress: state === "done" || state === "skipped" ? 100 : 0,
    attempts: 0,
    ...more,
  };
}

export function candidate(rank, title, more = {}) {
  return {
    url: video(`pick${rank}`),
    title,
    duration: 201,
    artists: ["Ada Lane"],
    album: null,
    views: 1000,
    provider: "youtube",
    rank,
    ...more,
  };
}

// Writes queue.json; a batch without a folder gets one named after its title
// under the data folder's Music.
export function writeQueue(data, batches, items) {
  const placed = batches.map((batch) => ({ folder: join(data, "Music", batch.title), ...batch }));
  writeFileSync(join(data, "queue.json"), JSON.stringify({ batches: placed, items, library: {}, folders: {} }));
}
