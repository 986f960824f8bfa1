import { describe, expect, it } from "vitest";
import { minimumSizeCorrection, type Size } from "./window_minimum";

const screen = { width: 1920, height: 1040 };

describe("minimumSizeCorrection", () => {
  it.each<[string, Size, Size, Size | null]>([
    ["the opening size stays", { width: 1200, height: 820 }, screen, null],
    ["exactly the minimum stays", { width: 900, height: 600 }, screen, null],
    ["too narrow: only the width grows", { width: 640, height: 820 }, screen, { width: 900, height: 820 }],
    ["too low: only the height grows", { width: 1200, height: 400 }, screen, { width: 1200, height: 600 }],
    ["both", { width: 300, height: 200 }, screen, { width: 900, height: 600 }],
    ["a small screen gets what it has", { width: 700, height: 500 }, { width: 800, height: 560 }, { width: 800, height: 560 }],
    ["a window filling a small screen stays", { width: 800, height: 560 }, { width: 800, height: 560 }, null],
    ["a window larger than its screen is never shrunk", { width: 850, height: 700 }, { width: 800, height: 560 }, null],
  ])("%s", (_, window, room, expected) => {
    expect(minimumSizeCorrection(window, room)).toEqual(expected);
  });
});
