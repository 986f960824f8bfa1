// Inside the desktop app, the sidebar tells how the download engine is doing.

import { uiText } from "../strings";
import { engine, insideHost } from "./app";
import { useVersion } from "./use_version";

export function EngineNotes() {
  useVersion(engine);
  const state = engine.value;
  if (!insideHost || !state) return null;
  if (state.installing)
    return <p class="sidebar-note">{uiText("preparing", { p: Math.round(state.progress || 0) })}</p>;
  if (state.error && !state.ytdlp)
    return <p class="sidebar-note error">{uiText("engineFailed", { message: state.error })}</p>;
  return null;
}
