// The words and figures the downloads views write about batches and items.

import { errorText } from "../../state/window/error_text";
import { formatCount, formatDuration, uiText, type TextKey } from "../../strings";
import type { BatchCounts, SourceLabel } from "./batch_figures";
import type { QueueItem, SourceCandidate, Track } from "../../api/records";

export const joiner = " · ";

const count = (n: number) => formatCount(n);

// The history row's second line after the kind; `error` while a finished
// batch has failures.
// `fresh`: the tracks the last check of the source brought.
export function historyStatus(
  done: boolean,
  counts: BatchCounts,
  fresh?: number | null,
): { text: string; error: boolean } {
  if (!done)
    return { text: uiText("downloadingOf", { done: count(counts.done), total: count(counts.counted) }), error: false };
  const error = counts.failed > 0;
  if (counts.done === 0 && counts.cancelled > 0) return { text: uiText("cancelled"), error };
  const parts = [counts.done === 1 ? uiText("songCount") : uiText("songsCount", { n: count(counts.done) })];
  if (counts.failed) parts.push(uiText("failedCount", { n: count(counts.failed) }));
  if (counts.cancelled) parts.push(uiText("cancelledCount", { n: count(counts.cancelled) }));
  if (fresh) parts.push(uiText("newCount", { n: count(fresh) }));
  return { text: parts.join(joiner), error };
}

// The batch page's line under its title.
export function batchSummary(counts: BatchCounts, fresh?: number | null): string {
  const parts = [uiText("doneOf", { done: count(counts.done), total: count(counts.counted) })];
  if (counts.failed) parts.push(uiText("failedCount", { n: count(counts.failed) }));
  if (counts.cancelled) parts.push(uiText("cancelledCount", { n: count(counts.cancelled) }));
  if (counts.skipped) parts.push(uiText("skippedCount", { n: count(counts.skipped) }));
  if (fresh) parts.push(uiText("newCount", { n: count(fresh) }));
  return parts.join(joiner);
}

// The width of the history row's bar, to the nearest whole percent.
export function barWidth(progress: number): string {
  return `${Math.round(progress * 100)}%`;
}

export function serviceName(label: SourceLabel): string {
  return uiText(label.service);
}

export function kindName(label: SourceLabel): string {
  return uiText(label.kind);
}

// Made on first use: loading the locale data would hold up the first frame.
let dateFormat: Intl.DateTimeFormat | undefined;

// When a finished batch was last asked for; while it runs, that it runs.
export function batchWhen(batch: { done: boolean; createdAt: number }): string {
  if (!batch.done) return uiText("downloading");
  dateFormat ??= new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });
  return dateFormat.format(batch.createdAt);
}

export type StatusItem = Pick<QueueItem, "state" | "progress" | "speed">;

export function itemStatus({ state, progress, speed }: StatusItem): string {
  if (state === "downloading") return speed ? `${progress}%${joiner}${speed}` : `${progress}%`;
  if (state === "failed") return uiText("failedShort");
  return uiText(`state.${state}` as TextKey);
}

export type DetailItem = Pick<QueueItem, "state" | "error" | "subfolder"> & { track: Partial<Pick<Track, "album" | "artists">> };

// Under the title: why it failed (the whole text is the row's tooltip); the
// album of a discography download; else who made it.
export function itemDetail({ state, error, subfolder, track }: DetailItem): string {
  if (state === "failed" && error) return errorText(error).headline;
  if (subfolder && track.album) return track.album;
  return (track.artists ?? []).map((artist) => artist.name).join(", ");
}

export type PickableCandidate = Partial<Pick<SourceCandidate, "title" | "artists" | "duration">>;

// Beyond this many seconds off the track, an upload is seldom its recording
// (the finder's own length tolerance).
export const farOffSeconds = 15;

export interface CandidateParts {
  title: string;
  detail: string;
  // How its length compares with the track's; empty when either is unknown.
  offset: string;
  far: boolean;
}

function lengthDifference(seconds: number): string {
  return seconds < 60 ? `${seconds} s` : formatDuration(seconds * 1000);
}

function lengthOffset(candidateSeconds: number, trackSeconds: number): string {
  const difference = candidateSeconds - trackSeconds;
  if (difference === 0) return uiText("lengthSame");
  const key = difference > 0 ? "lengthLonger" : "lengthShorter";
  return uiText(key, { d: lengthDifference(Math.abs(difference)) });
}

// The picker's button text: the title, then (muted) the first artist and
// the length, then how far that length is from the track's, leaving out
// what is not known.
export function candidateParts(candidate: PickableCandidate, trackMs?: number | null): CandidateParts {
  const seconds = candidate.duration ?? 0;
  const detail = [candidate.artists?.[0] ?? "", formatDuration(seconds * 1000)].filter(Boolean).join(joiner);
  const trackSeconds = Math.round((trackMs ?? 0) / 1000);
  const known = seconds > 0 && trackSeconds > 0;
  return {
    title: candidate.title ?? "",
    detail,
    offset: known ? lengthOffset(seconds, trackSeconds) : "",
    far: known && Math.abs(seconds - trackSeconds) > farOffSeconds,
  };
}
