// Keeps the keyboard inside what covers the window (the settings drawer, the
// now-playing view, the setup screen): the focus moves in when it opens, Tab
// goes round inside it, and when it closes the focus goes back to the
// control that opened it. Whatever else drops the focus (a view that goes,
// a button that disappears) lands on the view's heading, never on <body>.

import type { RefObject } from "preact";
import { useLayoutEffect, useState } from "preact/hooks";

const focusable =
  "button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex]";

// The controls Tab reaches inside `root`, in document order. A document
// without layout (the unit tests) counts every control as shown.
export function tabStops(root: Element): HTMLElement[] {
  const laidOut = root.getClientRects().length > 0;
  return [...root.querySelectorAll<HTMLElement>(focusable)].filter(
    (element) =>
      element.tabIndex >= 0 && !element.closest("[hidden], [inert]") && (!laidOut || element.getClientRects().length > 0),
  );
}

// Where Tab (or Shift+Tab) goes from position `at` of `count` stops; -1 is
// from outside them.
export function nextStop(at: number, count: number, backwards: boolean): number {
  if (at < 0) return backwards ? count - 1 : 0;
  return (at + (backwards ? count - 1 : 1)) % count;
}

// Traps are stacked: the newest one holds the keyboard.
const traps: HTMLElement[] = [];

export function useFocusTrap(ref: RefObject<HTMLElement>): void {
  // Taken while drawing: once drawn, what lies under may already be inert
  // and have let the focus go.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  // Before the first paint, so that no key reaches what lies under meanwhile.
  useLayoutEffect(() => {
    const root = ref.current;
    if (!root) return;
    traps.push(root);
    // Without scrolling: the panel may still be sliding in from outside the window.
    if (!root.contains(document.activeElement)) (tabStops(root)[0] ?? root).focus({ preventScroll: true });
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || traps[traps.length - 1] !== root || event.defaultPrevented) return;
      const stops = tabStops(root);
      event.preventDefault();
      if (stops.length === 0) return root.focus();
      const at = stops.findIndex((stop) => stop === document.activeElement || stop.contains(document.activeElement));
      stops[nextStop(at, stops.length, event.shiftKey)].focus();
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      traps.splice(traps.indexOf(root), 1);
      const inside = root.contains(document.activeElement) || document.activeElement === document.body;
      if (inside && opener?.isConnected && opener !== document.body) opener.focus();
      else if (inside) landFocus(document);
    };
  }, []);
}

// Where a dropped focus lands: inside the newest trap; from a search box that
// went with its view (home's), in the search box that took its place; from
// a control that went alone (a row's play button once its track plays), on
// the nearest control left in the part of the page that held it; else on the
// shown view's heading, else on the view area itself. `held` is the lost
// element with its ancestors, innermost first, as they were.
export function landFocus(doc: Document, held: readonly Element[] = []): void {
  const trap = traps[traps.length - 1];
  if (trap) return void (tabStops(trap)[0] ?? trap).focus({ preventScroll: true });
  const box = doc.querySelector<HTMLInputElement>(".search-field input");
  if (held[0] instanceof HTMLInputElement && box) return box.focus({ preventScroll: true });
  const area = doc.querySelector<HTMLElement>(".view-area");
  for (const part of held) {
    if (!part.isConnected) continue;
    // The view itself counts as gone: its heading says where the focus is.
    if (part === area || (!area?.contains(part) && !doc.querySelector(".sidebar")?.contains(part))) break;
    const near = tabStops(part)[0];
    if (near) return near.focus({ preventScroll: true });
  }
  const heading = area?.querySelector<HTMLElement>("h1, h2");
  const target = heading ?? area;
  if (!target) return;
  if (target.tabIndex < 0 && !target.hasAttribute("tabindex")) target.setAttribute("tabindex", "-1");
  target.focus({ preventScroll: true });
}

// Catches the focus when the element holding it goes away with its view,
// list row or overlay (engines drop it on <body> without a focus event).
export function guardFocus(doc: Document): () => void {
  let held: Element[] = [];
  const onFocusIn = (event: FocusEvent) => {
    held = [];
    for (let at = event.target as Element | null; at && at !== doc.body; at = at.parentElement) held.push(at);
  };
  const observer = new MutationObserver(() => {
    if (held.length === 0 || held[0].isConnected || doc.activeElement !== doc.body) return;
    const lost = held;
    held = [];
    landFocus(doc, lost);
  });
  doc.addEventListener("focusin", onFocusIn);
  observer.observe(doc.body, { childList: true, subtree: true });
  return () => {
    observer.disconnect();
    doc.removeEventListener("focusin", onFocusIn);
  };
}
