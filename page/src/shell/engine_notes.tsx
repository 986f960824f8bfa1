// Inside the desktop app, the sidebar tells how the download engine is doing.

import { engineNote } from "../state/app/engine_setup";
import { engine, insideHost } from "./app";
import { useStore } from "../changes/use_follow";

export function EngineNotes() {
  useStore(engine);
  const note = insideHost ? engineNote(engine.value) : null;
  if (!note) return null;
  return <p class={note.error ? "sidebar-note error" : "sidebar-note"}>{note.text}</p>;
}
