// The page's one right-click menu.

import type { IconName } from "../../components/icon";
import { Versioned } from "../../changes/versioned";

export interface MenuItem {
  label: string;
  icon?: IconName;
  disabled?: boolean;
  danger?: boolean;
  // A switch: on or off, with a check mark while on.
  checked?: boolean;
  onSelect: () => void;
}

export type MenuEntry = MenuItem | "separator";

export interface OpenMenu {
  x: number;
  y: number;
  items: readonly MenuEntry[];
}

export const menuMargin = 8;

// Opens up and to the left of the pointer where it would pass the window's
// edges, keeping a small margin inside.
export function placeMenu(
  at: { x: number; y: number },
  menu: { width: number; height: number },
  window: { width: number; height: number },
): { left: number; top: number } {
  const left = Math.min(at.x, window.width - menu.width - menuMargin);
  const top =
    at.y + menu.height > window.height - menuMargin
      ? Math.max(menuMargin, at.y - menu.height)
      : at.y;
  return { left, top };
}

export class MenuState extends Versioned {
  open: OpenMenu | null = null;

  openAt(x: number, y: number, items: readonly MenuEntry[]): void {
    this.open = { x, y, items };
    this.publish();
  }

  close(): void {
    if (!this.open) return;
    this.open = null;
    this.publish();
  }

  // The menu closes before the item runs, so an item may open another menu.
  choose(item: MenuItem): void {
    if (item.disabled) return;
    this.close();
    item.onSelect();
  }
}
