import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { Dropdown } from "../components/dropdown";
import { installShortcuts, mouseShortcut, shortcutFor, shortcutLabel, type KeyPress, type Shortcut } from "./shortcuts";

type Press = Omit<KeyPress, "target"> & { on?: string };

const press = (key: string, more: Partial<Press> = {}): Press => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...more,
});

// The key goes to the innermost first element of `html`, or to the body.
function pressed({ on, ...key }: Press): KeyPress {
  document.body.innerHTML = on ?? "";
  let target: Element = document.body;
  while (target.firstElementChild) target = target.firstElementChild;
  return { ...key, target };
}

afterEach(() => {
  render(null, document.body);
  document.body.innerHTML = "";
});

describe("shortcutFor", () => {
  const idle = { menuOpen: false, hasCurrentEntry: true };
  it.each<[string, Press, Shortcut | null]>([
    ["Escape closes the panels", press("Escape"), "closePanels"],
    ["Ctrl+B toggles the sidebar", press("b", { ctrlKey: true }), "toggleSidebar"],
    ["Cmd+B toggles the sidebar", press("b", { metaKey: true }), "toggleSidebar"],
    ["Ctrl+B with caps lock", press("B", { ctrlKey: true }), "toggleSidebar"],
    ["Ctrl+Shift+B is left alone", press("B", { ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+Alt+B is left alone", press("b", { ctrlKey: true, altKey: true }), null],
    ["B alone is left alone", press("b"), null],
    ["Ctrl+, toggles the drawer", press(",", { ctrlKey: true }), "toggleDrawer"],
    ["Cmd+, toggles the drawer", press(",", { metaKey: true }), "toggleDrawer"],
    ["Ctrl+L goes to the search box", press("l", { ctrlKey: true }), "focusSearch"],
    ["Cmd+L goes to the search box", press("L", { metaKey: true }), "focusSearch"],
    ["/ on the page goes to the search box", press("/", { on: "<button>x</button>" }), "focusSearch"],
    ["/ in a text field types", press("/", { on: '<input type="text">' }), null],
    ["Alt+Left goes back", press("ArrowLeft", { altKey: true }), "back"],
    ["Alt+Right goes forward", press("ArrowRight", { altKey: true }), "forward"],
    ["Ctrl+Alt+Left is left alone", press("ArrowLeft", { altKey: true, ctrlKey: true }), null],
    ["Left alone is left alone", press("ArrowLeft"), null],
    ["Space on the page plays or pauses", press(" "), "playPause"],
    ["Space on a button plays or pauses", press(" ", { on: "<button>x</button>" }), "playPause"],
    ["Space on a slider plays or pauses", press(" ", { on: '<input type="range">' }), "playPause"],
    ["Space in a text field types", press(" ", { on: '<input type="text">' }), null],
    ["Space in a search field types", press(" ", { on: '<input type="search">' }), null],
    ["Space in a text area types", press(" ", { on: "<textarea></textarea>" }), null],
    ["Space in a select is its own", press(" ", { on: "<select></select>" }), null],
    [
      "Space on a drop-down button is its own",
      press(" ", { on: '<button aria-haspopup="listbox">MP3</button>' }),
      null,
    ],
    [
      "Space in an open list is its own",
      press(" ", { on: '<ul role="listbox"><li role="option">x</li></ul>' }),
      null,
    ],
  ])("%s", (_, key, shortcut) => expect(shortcutFor(pressed(key), idle, document)).toBe(shortcut));

  it("plays or pauses only when the player has a current entry", () => {
    expect(shortcutFor(pressed(press(" ")), { menuOpen: false, hasCurrentEntry: false }, document)).toBeNull();
  });

  it("lets Escape close only an open menu", () => {
    expect(shortcutFor(pressed(press("Escape")), { menuOpen: true, hasCurrentEntry: false }, document)).toBe(
      "closeMenu",
    );
  });

  it.each([
    ["an open drop-down list", '<ul role="listbox"></ul>'],
    ["an open dialog", "<dialog open></dialog>"],
  ])("leaves Escape to %s", (_, html) => {
    const key = pressed(press("Escape", { on: html }));
    expect(shortcutFor(key, { menuOpen: false, hasCurrentEntry: false }, document)).toBeNull();
  });
});

describe("installShortcuts", () => {
  it("runs a shortcut once and suppresses the key's default action", () => {
    const ran: Shortcut[] = [];
    const stop = installShortcuts(window, () => ({ menuOpen: false, hasCurrentEntry: true }), (s) => ran.push(s));
    const event = new KeyboardEvent("keydown", { key: ",", ctrlKey: true, cancelable: true, bubbles: true });
    document.body.dispatchEvent(event);
    stop();
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: ",", ctrlKey: true, bubbles: true }));
    expect(ran).toEqual(["toggleDrawer"]);
    expect(event.defaultPrevented).toBe(true);
  });

  it("closes only the drop-down when Escape is pressed in its open list", () => {
    const ran: Shortcut[] = [];
    const stop = installShortcuts(window, () => ({ menuOpen: false, hasCurrentEntry: false }), (s) => ran.push(s));
    const host = document.createElement("div");
    document.body.append(host);
    const options = [
      { value: "mp3", label: "MP3" },
      { value: "wav", label: "WAV" },
    ];
    render(<Dropdown label="Format" value="mp3" options={options} onChange={() => {}} />, host);
    act(() => (host.querySelector("button") as HTMLButtonElement).click());
    const list = host.querySelector('[role="listbox"]')!;
    expect(document.activeElement).toBe(list);
    act(() => {
      list.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    });
    expect(host.querySelector('[role="listbox"]')).toBeNull();
    expect(ran).toEqual([]);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    expect(ran).toEqual(["closePanels"]);
    stop();
  });
});

describe("mouseShortcut", () => {
  it.each([
    [3, "back"],
    [4, "forward"],
    [0, null],
    [1, null],
    [2, null],
  ])("button %i: %s", (button, shortcut) => expect(mouseShortcut(button)).toBe(shortcut));
});

describe("shortcutLabel", () => {
  it.each([
    ["B", "Win32", "Ctrl+B"],
    [",", "Linux x86_64", "Ctrl+,"],
    ["B", "MacIntel", "⌘B"],
  ])("%s on %s reads %s", (key, platform, label) => expect(shortcutLabel(key, platform)).toBe(label));
});
