// A download history for pictures of the downloads views: batches of every
// kind and service, and one batch with a row in each state that holds still
// (the stand-in engine keeps its one download at 5 %).

import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { placeEngine } from "../tests/e2e/fake_engine.mjs";
import { candidate, queueBatch, queueItem, queueTrack, video, writeQueue } from "../tests/e2e/queue_fixture.mjs";

// A square of two colours, as a stand-in for cover art.
function picture(from, to) {
  const svg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>" +
    `<linearGradient id='g' x2='1' y2='1'><stop stop-color='${from}'/><stop offset='1' stop-color='${to}'/></linearGradient>` +
    "<rect width='64' height='64' fill='url(#g)'/></svg>";
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

// What a done item's fetched file held.
const heard = (sourceCodec, sourceBitrate, sourceRate) => ({ sourceCodec, sourceBitrate, sourceRate });

const song = (id, title, length, colours, more = {}) =>
  queueTrack(id, title, { durationMs: length * 1000, thumbnail: picture(...colours), ...more });

export function layDownloads(data) {
  placeEngine(data, { conf: "hang=1\n" });
  writeFileSync(join(data, "settings.json"), JSON.stringify({ ...readSettings(data), lyrics: false, concurrency: 3 }));
  const now = Date.now();
  const music = (name) => join(data, "Music", name);
  const batches = [
    queueBatch("night", "Night Drive Sessions", now, { done: false, cover: picture("#3a6df0", "#c9f24d") }),
    queueBatch("mix", "Late Summer Mix for the Long Way Home", now - 3.6e6, {
      source: "playlist:mix",
      cover: picture("#fa2d48", "#ffb86b"),
    }),
    queueBatch("paper", "Paper Lanterns", now - 7.2e6, { source: "apple:album:us:1", cover: picture("#8fd694", "#1e2127") }),
    queueBatch("show", "The Quiet Hour", now - 8.64e7, { source: "podcast:quiet", cover: picture("#9ea3ab", "#14161a") }),
    queueBatch("glass", "Glass Houses", now - 1.728e8, { source: "track:glass" }),
  ];
  const night = (n, title, length, colours, state, more) =>
    queueItem("night", n, song(`night${n}`, title, length, colours), state, more);
  const items = [
    night(1, "Headlights", 201, ["#3a6df0", "#c9f24d"], "done", {
      path: music("Night Drive Sessions/01 Headlights.mp3"),
      ...heard("opus", 128_000, 48_000),
    }),
    night(2, "Overpass", 187, ["#fa2d48", "#3a6df0"], "skipped", { path: music("Old/02 Overpass.mp3") }),
    night(3, "Neon Rain", 242, ["#c9f24d", "#14161a"], "downloading", { sourceUrl: video("neon"), matchedBy: "given" }),
    night(4, "Exit 14", 199, ["#ffb86b", "#3a6df0"], "failed", {
      error: "No match on YouTube Music or YouTube.",
      failureClass: "no_match",
      candidates: [
        candidate(1, "Ada Lane - Exit 14 (Official Audio)", { duration: 199 }),
        candidate(2, "Exit 14 (Live at the Roundhouse)", { duration: 254 }),
      ],
    }),
    night(5, "Tail Lights", 230, ["#3a6df0", "#fa2d48"], "failed", {
      error: "The source video is no longer available.",
      failureClass: "unavailable",
    }),
    night(6, "Last Exit", 250, ["#9ea3ab", "#fa2d48"], "cancelled"),
    queueItem("mix", 1, song("mix1", "Summer Rain", 200, ["#fa2d48", "#ffb86b"]), "done", {
      path: music("Mix/1.mp3"),
      ...heard("opus", 160_000, 48_000),
    }),
    queueItem("mix", 2, song("mix2", "Slow Coast", 200, ["#fa2d48", "#ffb86b"]), "failed", { error: "The connection dropped." }),
    queueItem("paper", 1, song("paper1", "Lantern", 200, ["#8fd694", "#1e2127"]), "done", {
      path: music("Paper/1.m4a"),
      ...heard("aac", 129_000, 44_100),
    }),
    queueItem("show", 1, song("show1", "Episode 12", 1800, ["#9ea3ab", "#14161a"]), "cancelled"),
    queueItem("glass", 1, song("glass1", "Glass Houses", 200, ["#9ea3ab", "#14161a"]), "skipped", { path: music("Glass/1.mp3") }),
  ];
  writeQueue(data, batches, items);
}

function readSettings(data) {
  try {
    return JSON.parse(readFileSync(join(data, "settings.json"), "utf8"));
  } catch {
    return {};
  }
}

// The same history held by YouTube: a session rate limit that ends in 42
// minutes, or a bot check that waits for the user.
export function layHeldDownloads(data, reason) {
  layDownloads(data);
  const file = join(data, "queue.json");
  const queue = JSON.parse(readFileSync(file, "utf8"));
  queue.pause = { reason, until: reason === "rate_limited" ? Date.now() + 42 * 60_000 : null };
  writeFileSync(file, JSON.stringify(queue));
}
