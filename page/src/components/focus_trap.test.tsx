import { render } from "preact";
import { useRef } from "preact/hooks";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { guardFocus, nextStop, useFocusTrap } from "./focus_trap";

function Panel() {
  const root = useRef<HTMLDivElement>(null);
  useFocusTrap(root);
  return (
    <div ref={root} tabIndex={-1}>
      <button>first</button>
      <button disabled>off</button>
      <button tabIndex={-1}>skipped</button>
      <button>last</button>
    </div>
  );
}

let host: HTMLElement;
let opener: HTMLButtonElement;
const focused = () => document.activeElement?.textContent;
const tab = (shiftKey = false) =>
  act(() => void document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab", shiftKey, bubbles: true, cancelable: true })));

beforeEach(() => {
  document.body.innerHTML = '<main class="view-area"><h1>Album</h1><button id="opener">open</button></main><div id="host"></div>';
  host = document.getElementById("host")!;
  opener = document.getElementById("opener") as HTMLButtonElement;
});
afterEach(() => act(() => render(null, host)));

describe("nextStop", () => {
  it.each([
    [0, 3, false, 1],
    [2, 3, false, 0],
    [0, 3, true, 2],
    [-1, 3, false, 0],
    [-1, 3, true, 2],
  ])("from %i of %i (backwards %s) goes to %i", (at, count, backwards, expected) => {
    expect(nextStop(at, count, backwards)).toBe(expected);
  });
});

describe("useFocusTrap", () => {
  it("takes the focus in, keeps Tab inside and gives it back to the opener", () => {
    opener.focus();
    act(() => render(<Panel />, host));
    expect(focused()).toBe("first");
    tab();
    expect(focused()).toBe("last");
    tab();
    expect(focused()).toBe("first");
    tab(true);
    expect(focused()).toBe("last");
    act(() => render(null, host));
    expect(document.activeElement).toBe(opener);
  });

  it("lands on the view's heading when the opener went meanwhile", () => {
    opener.focus();
    act(() => render(<Panel />, host));
    opener.remove();
    act(() => render(null, host));
    expect(document.activeElement?.tagName).toBe("H1");
  });
});

describe("guardFocus", () => {
  it("moves a focus dropped with its element to the view's heading", async () => {
    const stop = guardFocus(document);
    opener.focus();
    opener.remove();
    await new Promise((resolve) => setTimeout(resolve));
    expect(document.activeElement?.tagName).toBe("H1");
    stop();
  });

  it("moves a focus dropped with a control that went alone to the nearest control left beside it", async () => {
    const stop = guardFocus(document);
    document.querySelector("main")!.insertAdjacentHTML(
      "beforeend",
      '<div class="row"><span class="mark"><button id="play">play</button></span><button id="retry">retry</button></div>',
    );
    document.getElementById("play")!.focus();
    document.getElementById("play")!.remove();
    await new Promise((resolve) => setTimeout(resolve));
    expect(document.activeElement?.id).toBe("retry");
    stop();
  });

  it("moves a focus dropped with home's search box into the search box that took its place", async () => {
    const stop = guardFocus(document);
    const home = document.createElement("input");
    document.body.append(home);
    home.focus();
    home.remove();
    document.body.insertAdjacentHTML("afterbegin", '<form class="search-field"><input id="top"></form>');
    await new Promise((resolve) => setTimeout(resolve));
    expect(document.activeElement?.id).toBe("top");
    stop();
  });
});
