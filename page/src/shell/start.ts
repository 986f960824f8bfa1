// Starting the shell: theme, settings, shortcuts, clipboard and notices are
// wired before the first draw; once the window is first painted, the first
// display asks for the download engine, empties the play folder, warms the
// media stack and opens a link handed over at start.

import { guardFocus } from "../components/focus_trap";
import { themeStorageKey, ThemeFollower, type Theme } from "../state/window/theme";
import {
  clipboardPickup,
  engine,
  insideHost,
  menu,
  notify,
  navigation,
  onNotice,
  panels,
  searchBox,
  settings,
  toast,
} from "./app";
import { warmMediaPipeline } from "../state/playback/media_warmup";
import * as core from "./core_calls";
import { playback } from "./window_views";
import { installShortcuts } from "./shortcuts";
import { toggleDrawer, toggleSidebar } from "./top_bar";
import { keepMinimumSize } from "./window_minimum";

function followTheme(): void {
  const light = window.matchMedia("(prefers-color-scheme: light)");
  const follower = new ThemeFollower({
    prefersLight: () => light.matches,
    onPreferenceChange: (listener) => light.addEventListener("change", listener),
    paint: (theme: Theme) => (document.documentElement.dataset.theme = theme),
    store: (theme: Theme) => {
      try {
        localStorage.setItem(themeStorageKey, theme);
      } catch {
        // A page without storage paints the default theme on the next start.
      }
    },
    setWindowTheme: insideHost ? core.setWindowTheme : undefined,
  });
  const follow = () => settings.value && follower.apply(settings.value.theme);
  settings.subscribe(follow);
  // The settings are asked for at start and may be in already.
  follow();
}

// The search box of the view shown (home's, or the top bar's), ready to take
// a new link.
function focusSearchBox(): void {
  const box = document.querySelector<HTMLInputElement>(".search-field input");
  box?.focus();
  box?.select();
}

function wireShortcuts(): void {
  installShortcuts(
    window,
    () => ({ menuOpen: menu.open !== null, hasCurrentEntry: playback.hasCurrentEntry() }),
    (shortcut) => {
      if (shortcut === "closeMenu") menu.close();
      else if (shortcut === "closePanels") panels.closeAll();
      else if (shortcut === "toggleSidebar") toggleSidebar();
      else if (shortcut === "toggleDrawer") toggleDrawer();
      else if (shortcut === "playPause") playback.toggle();
      else if (shortcut === "focusSearch") focusSearchBox();
      else if (shortcut === "back") navigation.back();
      else if (shortcut === "forward") navigation.forward();
    },
  );
}

async function firstDisplay(): Promise<void> {
  if (insideHost) {
    void engine.ensure();
    core.clearPlayFolder().catch(() => {});
    void warmMediaPipeline(new Audio(), URL);
  }
  // Listening before the first take: nothing handed over in between is lost.
  core.onOpenText(() => void openHandedText());
  await openHandedText();
}

// Handed-over text goes into the box and opens as if submitted, wherever the
// user is.
async function openHandedText(): Promise<void> {
  const text = await core.takeOpenText().catch(() => "");
  if (!text.trim()) return;
  searchBox.put(text);
  await searchBox.openText(text);
}

// `painted` answers once the window has been painted with the first states.
export function startShell(painted: Promise<void>): void {
  followTheme();
  wireShortcuts();
  if (core.inBrowserWindow) keepMinimumSize(window);
  onNotice((message) => toast(message));
  core.onCoreNotice(notify);
  window.addEventListener("focus", () => void clipboardPickup.windowFocused());
  guardFocus(document);
  void painted.then(firstDisplay);
}
