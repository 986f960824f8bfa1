import { describe, expect, it } from "vitest";
import { listPlacement, type Align, type Placement } from "./list_placement";

const window = { width: 900, height: 600 };
const list = { width: 300, height: 160 };
// A control 80 px wide whose left edge is at `left` and top at `top`.
const control = (left: number, top: number) => ({ left, right: left + 80, top, bottom: top + 34 });

describe("listPlacement", () => {
  it.each<[string, number, number, Align, Placement]>([
    ["room on both sides keeps the start", 100, 100, "start", { align: "start", up: false }],
    ["at the right edge a start-aligned list flips to the end", 800, 100, "start", { align: "end", up: false }],
    ["an end-aligned list keeps the end where it fits", 800, 100, "end", { align: "end", up: false }],
    ["at the left edge an end-aligned list flips to the start", 20, 100, "end", { align: "start", up: false }],
    ["near the bottom it opens upwards", 100, 500, "start", { align: "start", up: true }],
    ["in the bottom-right corner it goes up and to the left", 800, 500, "start", { align: "end", up: true }],
  ])("%s", (_, left, top, wanted, expected) => {
    expect(listPlacement(control(left, top), list, window, wanted)).toEqual(expected);
  });

  it("stays below and at the asked edge when it fits nowhere", () => {
    expect(listPlacement(control(400, 250), { width: 1000, height: 400 }, window, "start")).toEqual({ align: "start", up: false });
  });
});
