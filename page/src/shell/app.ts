// The shell's single instances and the operations it hands to every view:
// open, download, notify, toast, reveal, the right-click menu.

import { uiText } from "../strings";
import { ClipboardPickup } from "../state/browse/clipboard_pickup";
import { DownloadAction } from "../state/browse/download_action";
import { MenuState, type MenuEntry } from "../state/window/menu";
import type { CataloguePage, Placement, Track } from "../api/records";
import { Navigation } from "../state/browse/navigation";
import { Notices } from "../state/window/notices";
import { Panels } from "../state/window/panels";
import { FileReveal, type RevealBatch } from "../state/window/reveal";
import { SearchBox } from "../state/browse/search_box";
import { Toasts, type ToastAction } from "../state/window/toasts";
import { TooltipState } from "../state/window/tooltip";
import type { Settings } from "../api/records";
import * as core from "./core_calls";
import { revealLabelKey } from "./reveal_label";
import { errorText } from "../state/window/error_text";

export { engine, queue, settings } from "../state/core/core_state";
import { engine, settings } from "../state/core/core_state";

export const panels = new Panels();
export const menu = new MenuState();
export const toasts = new Toasts();
export const tooltips = new TooltipState();

let scrollViewToTop = () => {};
export function setViewScroller(scroll: () => void): void {
  scrollViewToTop = scroll;
}

export const navigation = new Navigation((how) => {
  if (how === "navigate") panels.setDrawer(false);
  searchBox.viewShown(navigation.current);
  scrollViewToTop();
});

export const searchBox = new SearchBox(core.openLink, (page) =>
  navigation.navigate({ kind: "page", page }),
);

export const clipboardPickup = new ClipboardPickup(core.clipboardText, searchBox);

const notices = new Notices();
export const onNotice = notices.onNotice.bind(notices);
export const notify = notices.notify.bind(notices);

// A failure's status codes and host names go to the log, not into the toast.
export function toast(message: string, action?: ToastAction): void {
  const { headline, details } = errorText(message);
  if (details) console.warn(`${headline} (${details})`);
  toasts.toast(headline, action);
}

export function openText(text: string): Promise<void> {
  return searchBox.openText(text);
}

const downloads = new DownloadAction(core.enqueue, toast);
export function downloadTracks(
  page: CataloguePage,
  tracks: Track[],
  placement?: Placement[],
  force = false,
): Promise<void> {
  return downloads.downloadTracks(page, tracks, placement, force);
}

const reveal = new FileReveal(core, notify);
export const revealFile = (path: string) => reveal.revealFile(path);
export const revealBatch = (batch: RevealBatch) => reveal.revealBatch(batch);

export function showInFolderLabel(): string {
  return uiText(revealLabelKey(navigator.platform));
}

// Opens the page's menu where the pointer is; a menu opened from the keyboard
// opens under the element that has the focus.
export function openMenuAt(event: MouseEvent, items: readonly MenuEntry[]): void {
  event.preventDefault();
  event.stopPropagation();
  let { clientX: x, clientY: y } = event;
  if (x === 0 && y === 0 && event.currentTarget instanceof Element) {
    const box = event.currentTarget.getBoundingClientRect();
    x = box.left;
    y = box.bottom;
  }
  menu.openAt(x, y, items);
}

export function closeMenu(): void {
  menu.close();
}

// A forced engine install or update; its failure shows through the engine state.
export const updateEngine = () => void engine.ensure(true);

export const saveSettings = (changes: Partial<Settings>) => settings.save(changes);
export const insideHost = core.insideHost;
