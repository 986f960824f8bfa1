import { describe, expect, it } from "vitest";
import type { CataloguePage } from "../../api/records";
import { Navigation, sameValue, type View } from "./navigation";

const album = (title = "Night Songs"): CataloguePage => ({
  kind: "album",
  key: "album:2noRn2Aes5aoNVsU6iWThc",
  title,
  tracks: [{ id: "a", title: "One", artists: [{ name: "X" }] }],
});
const pageView = (page: CataloguePage): View => ({ kind: "page", page });
const batch = (batchId: string): View => ({ kind: "batch", batchId });

function history(nav: Navigation) {
  const views: View[] = [];
  const at = nav.index;
  while (nav.canBack) nav.back();
  views.push(nav.current);
  while (nav.canForward) {
    nav.forward();
    views.push(nav.current);
  }
  while (nav.index > at) nav.back();
  return views;
}

describe("Navigation", () => {
  it("starts at home with nowhere to go", () => {
    const nav = new Navigation();
    expect(nav.current).toEqual({ kind: "home" });
    expect([nav.canBack, nav.canForward]).toEqual([false, false]);
  });

  it("adds one entry when the same collection is opened twice, yet reports both navigations", () => {
    const moves: string[] = [];
    const nav = new Navigation((how) => moves.push(how));
    nav.navigate(pageView(album()));
    nav.navigate(pageView(album()));
    expect(nav.length).toBe(2);
    expect(moves).toEqual(["navigate", "navigate"]);
  });

  it("drops the forward entries when something new opens after going back", () => {
    const nav = new Navigation();
    nav.navigate(batch("1"));
    nav.navigate(batch("2"));
    nav.back();
    nav.navigate(batch("3"));
    expect(history(nav)).toEqual([{ kind: "home" }, batch("1"), batch("3")]);
    expect(nav.canForward).toBe(false);
  });

  it("keeps the forward entries when the shown view is opened again", () => {
    const nav = new Navigation();
    nav.navigate(batch("1"));
    nav.navigate(batch("2"));
    nav.back();
    nav.navigate(batch("1"));
    expect(nav.length).toBe(3);
    expect(nav.canForward).toBe(true);
  });

  it("moves back and forward within the list and stops at its ends", () => {
    const moves: string[] = [];
    const nav = new Navigation((how) => moves.push(how));
    nav.navigate(batch("1"));
    nav.forward();
    nav.back();
    nav.back();
    expect(nav.current).toEqual({ kind: "home" });
    nav.forward();
    expect(nav.current).toEqual(batch("1"));
    expect(moves).toEqual(["navigate", "step", "step"]);
  });

  it("publishes a new version on every navigation", () => {
    const nav = new Navigation();
    let calls = 0;
    nav.subscribe(() => calls++);
    nav.navigate({ kind: "home" });
    nav.navigate(batch("1"));
    expect([calls, nav.getVersion()]).toEqual([2, 2]);
  });
});

describe("sameValue", () => {
  it.each<[unknown, unknown, boolean]>([
    [album(), album(), true],
    [album(), album("Other"), false],
    [{ a: 1, b: [1, 2] }, { b: [1, 2], a: 1 }, true],
    [{ a: [1, 2] }, { a: [2, 1] }, false],
    [{ a: 1 }, { a: 1, b: 2 }, false],
    [{ a: null }, { b: null }, false],
    [[], {}, false],
    [{ kind: "home" }, { kind: "home" }, true],
    [batch("1"), batch("2"), false],
  ])("%j and %j: %s", (a, b, same) => expect(sameValue(a, b)).toBe(same));
});
