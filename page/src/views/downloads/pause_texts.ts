// The words the downloads views write about YouTube's hold on the queue: why
// it holds, and until when.

import { uiText, type TextKey } from "../../strings";
import type { HoldingPause } from "./batch_figures";

// Made on first use: loading the locale data would hold up the first frame.
let timeFormat: Intl.DateTimeFormat | undefined;
let dayFormat: Intl.DateTimeFormat | undefined;

// A time later today by the clock alone; another day with its date.
export function pauseTime(until: number, now: number): string {
  const sameDay = new Date(until).toDateString() === new Date(now).toDateString();
  if (sameDay) return (timeFormat ??= new Intl.DateTimeFormat(undefined, { timeStyle: "short" })).format(until);
  return (dayFormat ??= new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" })).format(
    until,
  );
}

export function pauseReason(pause: HoldingPause): string {
  return uiText(`pause.${pause.reason}` as TextKey);
}

// The batch page's second line: when downloads start again.
export function pauseEnd(pause: HoldingPause, now: number): string {
  return pause.until === null
    ? uiText("pauseUntilYou")
    : uiText("pauseUntil", { time: pauseTime(pause.until, now) });
}

// The history row's status while the hold keeps the batch waiting.
export function pausedStatus(pause: HoldingPause, now: number): string {
  return pause.until === null
    ? uiText("pausedForCheck")
    : uiText("pausedUntil", { time: pauseTime(pause.until, now) });
}
