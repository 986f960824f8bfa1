import { describe, expect, it } from "vitest";
import { rowKey, type RowKey } from "./row_keys";

describe("rowKey", () => {
  it.each<[string, number, number, RowKey]>([
    ["ArrowDown", 3, 50, { kind: "move", to: 4 }],
    ["ArrowDown", 49, 50, { kind: "move", to: 49 }],
    ["ArrowUp", 3, 50, { kind: "move", to: 2 }],
    ["ArrowUp", 0, 50, { kind: "move", to: 0 }],
    ["PageDown", 45, 50, { kind: "move", to: 49 }],
    ["PageUp", 4, 50, { kind: "move", to: 0 }],
    ["Home", 30, 50, { kind: "move", to: 0 }],
    ["End", 3, 50, { kind: "move", to: 49 }],
    [" ", 3, 50, { kind: "tick" }],
    ["Enter", 3, 50, { kind: "tick" }],
    ["a", 3, 50, null],
    ["Tab", 3, 50, null],
    ["ArrowDown", 0, 0, null],
  ])("%j on row %i of %i", (key, index, count, expected) => {
    expect(rowKey(key, index, count)).toEqual(expected);
  });
});
