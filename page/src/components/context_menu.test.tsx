import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MenuState } from "../state/window/menu";
import { ContextMenu } from "./context_menu";

const menuSize = { width: 220, height: 180 };
let host: HTMLElement;
let state: MenuState;

beforeEach(() => {
  Object.assign(window, { innerWidth: 1200, innerHeight: 820 });
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const size = this.classList.contains("context-menu") ? menuSize : { width: 0, height: 0 };
    return { x: 0, y: 0, left: 0, top: 0, right: size.width, bottom: size.height, ...size, toJSON() {} };
  });
  host = document.createElement("div");
  document.body.append(host);
  state = new MenuState();
  act(() => render(<ContextMenu state={state} />, host));
});

afterEach(() => {
  act(() => render(null, host));
  host.remove();
  vi.restoreAllMocks();
});

const menu = () => host.querySelector<HTMLElement>(".context-menu");

function openAt(x: number, y: number, onSelect = () => {}) {
  act(() =>
    state.openAt(x, y, [
      { label: "Play", icon: "play", onSelect },
      "separator",
      { label: "Remove from history", icon: "trash", danger: true, onSelect },
      { label: "Clear finished downloads", disabled: true, onSelect },
    ]),
  );
}

describe("ContextMenu", () => {
  it("opens up and to the left near the bottom-right corner, 8 px inside", () => {
    openAt(1190, 810);
    expect([menu()!.style.left, menu()!.style.top, menu()!.style.visibility]).toEqual(["972px", "630px", ""]);
  });

  it("opens at the pointer where it fits", () => {
    openAt(300, 200);
    expect([menu()!.style.left, menu()!.style.top]).toEqual(["300px", "200px"]);
  });

  it("draws items with their icons, separators as lines, and marks danger and disabled items", () => {
    openAt(10, 10);
    const items = [...menu()!.querySelectorAll('[role="menuitem"]')] as HTMLButtonElement[];
    expect(items.map((item) => item.textContent)).toEqual(["Play", "Remove from history", "Clear finished downloads"]);
    expect(items[0].querySelector("svg")?.getAttribute("width")).toBe("16");
    expect(items[1].classList.contains("danger")).toBe(true);
    expect(items[2].disabled).toBe(true);
    expect(menu()!.querySelectorAll('[role="separator"]').length).toBe(1);
  });

  it.each<[string, () => void]>([
    ["a press outside", () => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))],
    ["the wheel", () => window.dispatchEvent(new WheelEvent("wheel"))],
    ["the window losing focus", () => window.dispatchEvent(new Event("blur"))],
    ["a resize", () => window.dispatchEvent(new Event("resize"))],
  ])("closes on %s", (_, happen) => {
    openAt(10, 10);
    act(() => {
      happen();
    });
    expect(menu()).toBeNull();
    expect(state.open).toBeNull();
  });

  it("stays open on a press inside it and shows no platform menu over itself", () => {
    openAt(10, 10);
    act(() => {
      menu()!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    const rightClick = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    menu()!.dispatchEvent(rightClick);
    expect(rightClick.defaultPrevented).toBe(true);
    expect(menu()).not.toBeNull();
  });

  it("closes before running the chosen item", () => {
    const seen: boolean[] = [];
    openAt(10, 10, () => seen.push(state.open === null));
    act(() => (menu()!.querySelector('[role="menuitem"]') as HTMLButtonElement).click());
    expect(seen).toEqual([true]);
    expect(menu()).toBeNull();
  });

  it("gives the focus back to the control it was opened from when it closes", () => {
    const opener = document.createElement("button");
    document.body.append(opener);
    opener.focus();
    openAt(10, 10);
    expect(menu()!.contains(document.activeElement)).toBe(true);
    act(() => state.close());
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });
});
