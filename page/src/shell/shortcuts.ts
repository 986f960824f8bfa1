// The window's keyboard shortcuts. Cmd and Ctrl are the same modifier here on
// every platform.

export type Shortcut =
  | "closeMenu"
  | "closePanels"
  | "toggleSidebar"
  | "toggleDrawer"
  | "playPause"
  | "focusSearch"
  | "back"
  | "forward";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

export interface ShortcutContext {
  menuOpen: boolean;
  hasCurrentEntry: boolean;
}

// Where Space and Escape belong to the control that has the focus or is open.
const textEntry = 'textarea, select, [contenteditable=""], [contenteditable="true"]';
const dropDown = '[role="listbox"], [role="combobox"], [aria-haspopup="listbox"]';
const textInputTypes = new Set(["text", "search", "email", "url", "tel", "password", "number"]);

function inTextOrDropDown(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLInputElement && textInputTypes.has(target.type)) return true;
  return target.closest(`${textEntry}, ${dropDown}`) !== null;
}

function dropDownOrDialogOpen(document: Document): boolean {
  return document.querySelector('[role="listbox"], dialog[open]') !== null;
}

export function shortcutFor(press: KeyPress, context: ShortcutContext, document: Document): Shortcut | null {
  const command = press.ctrlKey || press.metaKey;
  if (press.key === "Escape") {
    if (context.menuOpen) return "closeMenu";
    return dropDownOrDialogOpen(document) ? null : "closePanels";
  }
  if (command && press.key.toLowerCase() === "b" && !press.shiftKey && !press.altKey)
    return "toggleSidebar";
  if (command && press.key === ",") return "toggleDrawer";
  if (command && press.key.toLowerCase() === "l" && !press.shiftKey && !press.altKey) return "focusSearch";
  if (press.key === "/" && !command && !press.altKey && !inTextOrDropDown(press.target)) return "focusSearch";
  if (press.altKey && !command && !press.shiftKey && press.key === "ArrowLeft") return "back";
  if (press.altKey && !command && !press.shiftKey && press.key === "ArrowRight") return "forward";
  if (press.key === " " && !command && !press.altKey && context.hasCurrentEntry && !inTextOrDropDown(press.target))
    return "playPause";
  return null;
}

export function installShortcuts(
  target: Window,
  context: () => ShortcutContext,
  run: (shortcut: Shortcut) => void,
): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.defaultPrevented) return;
    const shortcut = shortcutFor(event, context(), target.document);
    if (!shortcut) return;
    event.preventDefault();
    run(shortcut);
  };
  // The mouse's back and forward buttons step through the history as well.
  const onMouse = (event: MouseEvent) => {
    const shortcut = mouseShortcut(event.button);
    if (!shortcut) return;
    event.preventDefault();
    run(shortcut);
  };
  target.addEventListener("keydown", onKey);
  target.addEventListener("mouseup", onMouse);
  return () => {
    target.removeEventListener("keydown", onKey);
    target.removeEventListener("mouseup", onMouse);
  };
}

export function mouseShortcut(button: number): Shortcut | null {
  return button === 3 ? "back" : button === 4 ? "forward" : null;
}

// How shortcuts are written in tooltips: "⌘B" on macOS, "Ctrl+B" elsewhere.
export function shortcutLabel(key: string, platform = navigator.platform): string {
  return /mac/i.test(platform) ? `⌘${key}` : `Ctrl+${key}`;
}
