import { describe, expect, it, vi } from "vitest";
import { MenuState, placeMenu } from "./menu";

const window = { width: 1200, height: 820 };
const menu = { width: 220, height: 180 };

describe("placeMenu", () => {
  it.each([
    ["at the pointer where it fits", { x: 100, y: 100 }, { left: 100, top: 100 }],
    ["up and to the left near the bottom-right corner", { x: 1190, y: 810 }, { left: 972, top: 630 }],
    ["to the left where it would pass the right edge", { x: 1000, y: 100 }, { left: 972, top: 100 }],
    ["up where it would pass the bottom edge", { x: 100, y: 700 }, { left: 100, top: 520 }],
    ["exactly fitting the bottom margin", { x: 100, y: 632 }, { left: 100, top: 632 }],
    ["at least 8 from the top when tall and low", { x: 100, y: 150 }, { left: 100, top: 8 }],
  ])("%s", (_, at, placed) => {
    const height = placed.top === 8 ? 700 : menu.height;
    expect(placeMenu(at, { width: menu.width, height }, window)).toEqual(placed);
  });
});

describe("MenuState", () => {
  it("holds at most one menu and moves its version on open and close", () => {
    const state = new MenuState();
    state.openAt(1, 2, ["separator"]);
    state.openAt(3, 4, []);
    expect(state.open).toEqual({ x: 3, y: 4, items: [] });
    state.close();
    state.close();
    expect([state.open, state.getVersion()]).toEqual([null, 3]);
  });

  it("closes before running a chosen item, and ignores disabled ones", () => {
    const state = new MenuState();
    const seen: unknown[] = [];
    const item = { label: "Play", onSelect: () => seen.push(state.open) };
    const disabled = { label: "Retry", disabled: true, onSelect: vi.fn() };
    state.openAt(0, 0, [item, disabled]);
    state.choose(disabled);
    expect(state.open).not.toBeNull();
    expect(disabled.onSelect).not.toHaveBeenCalled();
    state.choose(item);
    expect(seen).toEqual([null]);
  });
});
