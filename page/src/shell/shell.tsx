// The window: sidebar, main column (top bar, view, player bar, drawer) and
// the overlays above everything.

import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { useFocusTrap } from "../components/focus_trap";
import { ContextMenu } from "../components/context_menu";
import { ToastList } from "../components/toast_list";
import { TooltipLayer } from "../components/tooltip_layer";
import { uiText } from "../strings";
import { setupShown } from "../state/app/engine_setup";
import { engine, insideHost, menu, panels, settings, toasts, tooltips } from "./app";
import { EngineSetup, NowPlaying, PlayerBar, SettingsDrawer } from "./window_views";
import { Sidebar } from "./sidebar";
import { TopBar } from "./top_bar";
import { useStore } from "../changes/use_follow";
import { ViewArea } from "./view_area";
import "./shell.css";

function Drawer({ children }: { children: ComponentChildren }) {
  const panel = useRef<HTMLElement>(null);
  useFocusTrap(panel);
  return (
    <aside class="drawer" ref={panel} tabIndex={-1} role="dialog" aria-modal="true" aria-label={uiText("settings")}>
      {children}
    </aside>
  );
}

function DrawerPlace() {
  useStore(panels);
  if (!panels.drawerOpen) return null;
  const close = () => panels.setDrawer(false);
  return (
    <div
      class="drawer-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <Drawer>
        <SettingsDrawer onClose={close} />
      </Drawer>
    </div>
  );
}

// Toasts keep clear of the player bar, whose height changes as it comes and goes.
function PlayerBarPlace() {
  const place = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = place.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() =>
      document.documentElement.style.setProperty("--player-bar-height", `${element.offsetHeight}px`),
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return <div class="player-bar-place" ref={place}><PlayerBar /></div>;
}

function engineSetupShown(): boolean {
  return insideHost && setupShown(engine.value);
}

export function Shell() {
  useStore(settings);
  useStore(panels);
  useStore(engine);
  // Nothing is drawn until the settings have been read.
  if (!settings.value) return <div class="shell-empty" />;
  // Under a view that covers the whole window nothing takes the focus, and
  // the view's scroll bar (drawn over everything in WebKitGTK) goes.
  const covered = panels.nowPlayingOpen || engineSetupShown();
  return (
    <>
      <div class={covered ? "window covered" : "window"} inert={covered}>
        <Sidebar shown={settings.value.sidebar} />
        <div class="main-column">
          <TopBar />
          <ViewArea />
          <PlayerBarPlace />
          <DrawerPlace />
        </div>
      </div>
      {panels.nowPlayingOpen && <NowPlaying onClose={() => panels.setNowPlaying(false)} />}
      <ContextMenu state={menu} />
      {engineSetupShown() && <EngineSetup />}
      <ToastList toasts={toasts} />
      <TooltipLayer tips={tooltips} />
    </>
  );
}
