// The bar above the view: sidebar toggle, back and forward, the search box
// (the home view has its own), and the settings button while the sidebar is
// hidden. The bar itself drags the window.

import { IconButton } from "../components/icon_button";
import { uiText } from "../strings";
import { menu, navigation, panels, saveSettings, settings } from "./app";
import { SearchField } from "./search_field";
import { shortcutLabel } from "./shortcuts";
import { useStore } from "../changes/use_follow";
import "./top_bar.css";

export function toggleSidebar(): void {
  const shown = settings.value?.sidebar ?? true;
  void saveSettings({ sidebar: !shown }).catch(() => {});
}

export function toggleDrawer(): void {
  menu.close();
  panels.toggleDrawer();
}

export function TopBar() {
  useStore(navigation);
  useStore(settings);
  useStore(panels);
  const sidebarShown = settings.value?.sidebar ?? true;
  const sidebarLabel = uiText(sidebarShown ? "hideSidebar" : "showSidebar");
  return (
    <header class="top-bar drag-area">
      <IconButton
        icon="sidebar"
        label={sidebarLabel}
        tip={`${sidebarLabel} (${shortcutLabel("B")})`}
        onClick={toggleSidebar}
      />
      <div class="top-bar-steps">
        <IconButton icon="back" label="Back" tip={null} disabled={!navigation.canBack} onClick={() => navigation.back()} />
        <IconButton
          icon="forward"
          label="Forward"
          tip={null}
          disabled={!navigation.canForward}
          onClick={() => navigation.forward()}
        />
      </div>
      {navigation.current.kind === "home" ? <div class="top-bar-fill" /> : <SearchField />}
      {!sidebarShown && (
        <IconButton
          icon="settings"
          label={uiText("settings")}
          tip={`${uiText("settings")} (${shortcutLabel(",")})`}
          class={panels.drawerOpen ? "on" : undefined}
          onClick={toggleDrawer}
        />
      )}
    </header>
  );
}
