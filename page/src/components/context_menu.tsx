// The page's right-click menu. It is laid out once unseen at the pointer to
// measure it, then placed so that it stays inside the window.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { placeMenu, type MenuState } from "../state/window/menu";
import { useStore } from "../changes/use_follow";
import { Icon } from "./icon";
import "./context_menu.css";

export function ContextMenu({ state }: { state: MenuState }) {
  useStore(state);
  const open = state.open;
  const element = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    setPlace(null);
    const menu = element.current;
    if (!open || !menu) return;
    // The control the menu was opened from gets the focus back when it closes.
    const before = document.activeElement;
    const opener = before instanceof HTMLElement && !menu.contains(before) ? before : null;
    const box = menu.getBoundingClientRect();
    setPlace(
      placeMenu(open, { width: box.width, height: box.height }, { width: innerWidth, height: innerHeight }),
    );
    menu.focus();
    return () => {
      const now = document.activeElement;
      const held = !now || now === document.body || menu.contains(now);
      if (held && opener?.isConnected && opener !== document.body) opener.focus();
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const close = () => state.close();
    const pressedOutside = (event: Event) => {
      if (!element.current?.contains(event.target as Node)) close();
    };
    document.addEventListener("mousedown", pressedOutside, true);
    window.addEventListener("wheel", close, { capture: true, passive: true });
    window.addEventListener("blur", close);
    window.addEventListener("resize", close);
    return () => {
      document.removeEventListener("mousedown", pressedOutside, true);
      window.removeEventListener("wheel", close, { capture: true });
      window.removeEventListener("blur", close);
      window.removeEventListener("resize", close);
    };
  }, [open]);

  if (!open) return null;

  // Arrow keys walk the items that can be chosen.
  const onKeyDown = (event: KeyboardEvent) => {
    const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
    if (!step || !element.current) return;
    event.preventDefault();
    const items = [...element.current.querySelectorAll<HTMLButtonElement>("button:not(:disabled)")];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    items[(at + step + items.length + (at < 0 && step < 0 ? 1 : 0)) % items.length]?.focus();
  };

  return (
    <div
      ref={element}
      class="context-menu"
      role="menu"
      tabIndex={-1}
      style={place ?? { left: open.x, top: open.y, visibility: "hidden" }}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
      onKeyDown={onKeyDown}
    >
      {open.items.map((item, index) =>
        item === "separator" ? (
          <div key={index} class="menu-separator" role="separator" />
        ) : (
          <button
            key={index}
            type="button"
            role={item.checked === undefined ? "menuitem" : "menuitemcheckbox"}
            aria-checked={item.checked}
            class={item.danger ? "menu-item danger" : "menu-item"}
            disabled={item.disabled}
            onClick={() => state.choose(item)}
          >
            {item.icon ? <Icon name={item.icon} size={16} /> : <span class="menu-icon-space" />}
            <span>{item.label}</span>
          </button>
        ),
      )}
    </div>
  );
}
