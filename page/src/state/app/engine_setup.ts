// What the engine setup screen, the sidebar's engine note and the drawer's
// engine button say, read from the engine state. The state carries two
// fetches: the download engine itself and, under `runtime`, the script
// runtime it needs; either one missing keeps the setup screen up.

import type { EngineState, RuntimeState } from "../../api/records";
import { formatMegabytes, uiText, type TextKey } from "../../strings";
import { errorText, type ErrorText } from "../window/error_text";

// What the engine and its script runtime share: the state of a fetch.
export type ToolFetch = Pick<RuntimeState, "installing" | "progress" | "received" | "total" | "error">;

export interface ProgressLine {
  // Names the fetch when it is not the engine's own.
  caption: TextKey | null;
  percent: number;
  text: string;
}

export interface SetupScreen {
  // Failure texts; while there are any the screen offers "Try again"
  // instead of the failed fetch's progress.
  // Each with its technical part apart, for a details line.
  failures: ErrorText[];
  // The fetches still running; beside a failure they show what "Try again"
  // waits for.
  lines: ProgressLine[];
  // A new attempt waits until no fetch is running any more.
  canRetry: boolean;
}

const percentOf = (fetch: ToolFetch) => Math.min(100, Math.max(0, Math.round(fetch.progress || 0)));

// "3.4 MB of 17.9 MB · 19%", or "Starting the download…" until the size is known.
export function progressText(fetch: ToolFetch): string {
  if (!(fetch.total > 0)) return uiText("setupStarting");
  const sizes = uiText("setupProgress", {
    got: formatMegabytes(fetch.received),
    total: formatMegabytes(fetch.total),
  });
  return `${sizes} · ${percentOf(fetch)}%`;
}

const engineMissing = (state: EngineState) => !state.ytdlp && (state.installing || !!state.error);

const runtimeMissing = (runtime: RuntimeState | null | undefined): runtime is RuntimeState =>
  !!runtime && !runtime.qjs && (runtime.installing || !!runtime.error);

export function setupShown(state: EngineState | null | undefined): boolean {
  return !!state && (engineMissing(state) || runtimeMissing(state.runtime));
}

export function setupScreen(state: EngineState | null | undefined): SetupScreen | null {
  if (!state || !setupShown(state)) return null;
  const runtime = state.runtime;
  const failures: ErrorText[] = [];
  const engineFailed = !!state.error && !state.ytdlp;
  if (engineFailed) failures.push(errorText(uiText("setupFailed", { message: state.error })));
  // The runtime's message says which fetch failed, under the setup's own words.
  if (runtime?.error && !runtime.qjs) failures.push(errorText(uiText("setupFailed", { message: runtime.error })));
  const lines: ProgressLine[] = [];
  if (!engineFailed && (!state.ytdlp || state.installing))
    lines.push({ caption: null, percent: percentOf(state), text: progressText(state) });
  // The runtime shows only once its fetch has begun: one found beside the
  // program is never fetched at all.
  if (runtime?.installing)
    lines.push({ caption: "setupRuntime", percent: percentOf(runtime), text: progressText(runtime) });
  return { failures, lines, canRetry: !state.installing && !runtime?.installing };
}

// The sidebar's note inside the desktop app, in the error colour when it is
// a failure.
export function engineNote(state: EngineState | null | undefined): { text: string; error: boolean } | null {
  if (!state) return null;
  const runtime = state.runtime;
  if (state.installing) return { text: uiText("preparing", { p: percentOf(state) }), error: false };
  if (runtime?.installing) return { text: uiText("preparing", { p: percentOf(runtime) }), error: false };
  if (state.error && !state.ytdlp)
    return { text: errorText(uiText("engineFailed", { message: state.error })).headline, error: true };
  if (runtime?.error && !runtime.qjs) return { text: errorText(runtime.error).headline, error: true };
  return null;
}

// The drawer footer's button that forces an engine update.
export function engineButton(state: EngineState | null | undefined): { text: string; enabled: boolean } {
  if (state?.installing) return { text: uiText("preparing", { p: percentOf(state) }), enabled: false };
  return { text: uiText("updateEngine"), enabled: true };
}
