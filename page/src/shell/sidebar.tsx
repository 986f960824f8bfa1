// The history sidebar: a drag strip, the downloads heading and list, and a
// bottom block with the update note, the engine notes and the settings button.

import { Icon } from "../components/icon";
import { uiText } from "../strings";
import { panels } from "./app";
import { EngineNotes } from "./engine_notes";
import { HistoryList, UpdateNote } from "./window_views";
import { toggleDrawer } from "./top_bar";
import { useStore } from "../changes/use_follow";
import "./sidebar.css";

export function Sidebar({ shown }: { shown: boolean }) {
  useStore(panels);
  return (
    <aside
      class={shown ? "sidebar" : "sidebar collapsed"}
      aria-hidden={shown ? undefined : "true"}
      // A hidden sidebar takes no focus.
      {...(shown ? {} : { inert: true })}
    >
      <div class="sidebar-drag drag-area" />
      <h2 class="sidebar-heading">{uiText("history")}</h2>
      <div class="sidebar-list"><HistoryList /></div>
      <div class="sidebar-bottom">
        <UpdateNote />
        <EngineNotes />
        <button
          type="button"
          class={panels.drawerOpen ? "sidebar-settings on" : "sidebar-settings"}
          aria-pressed={panels.drawerOpen}
          onClick={toggleDrawer}
        >
          <Icon name="settings" />
          <span>{uiText("settings")}</span>
        </button>
      </div>
    </aside>
  );
}
