import { describe, expect, it } from "vitest";
import { Selection } from "./selection";

const rows = ["a", "b", "c", "d", "e", "f"].map((id) => ({ id }));

// Clicks as [row index, shift held]; the ids ticked afterwards.
function clicks(start: Selection, ...sequence: Array<[number, boolean]>): string[] {
  let selection = start;
  for (const [index, shift] of sequence) selection = selection.click(rows, index, shift);
  return rows.filter((row) => selection.has(row.id)).map((row) => row.id);
}

describe("Selection.click", () => {
  it.each<[string, Selection, Array<[number, boolean]>, string[]]>([
    ["a click ticks its row", Selection.empty, [[1, false]], ["b"]],
    ["a second click unticks it", Selection.empty, [[1, false], [1, false]], []],
    ["plain clicks leave the other rows alone", Selection.empty, [[1, false], [3, false]], ["b", "d"]],
    ["Shift without an earlier click toggles like a plain click", Selection.of(["c"]), [[2, true]], []],
    ["Shift after a click ticks the range downwards", Selection.empty, [[1, false], [4, true]], ["b", "c", "d", "e"]],
    ["Shift after a click ticks the range upwards", Selection.empty, [[4, false], [1, true]], ["b", "c", "d", "e"]],
    [
      "Shift on a ticked row after clicking another row unticks every row between them",
      Selection.of(["a", "b", "c", "d", "e", "f"]),
      [[1, false], [4, true]],
      ["a", "f"],
    ],
    [
      "the range is decided by the clicked row alone, whatever lies between",
      Selection.of(["c"]),
      [[0, false], [3, true]],
      ["a", "b", "c", "d"],
    ],
    [
      "every click, Shift or not, becomes the next range's anchor",
      Selection.empty,
      [[0, false], [2, true], [5, true]],
      ["a", "b", "c", "d", "e", "f"],
    ],
  ])("%s", (_, start, sequence, expected) => {
    expect(clicks(start, ...sequence)).toEqual(expected);
  });

  it("ignores a row that is not there", () => {
    const selection = Selection.of(["a"]);
    expect(selection.click(rows, 9, false)).toBe(selection);
  });

  it("keeps a range inside the rows when the anchor lies beyond a shorter list", () => {
    const anchored = Selection.empty.click([...rows, { id: "g" }, { id: "h" }], 7, false);
    expect(rows.filter((row) => anchored.click(rows, 4, true).has(row.id)).map((row) => row.id)).toEqual(["e", "f"]);
  });
});

describe("Selection.chosen", () => {
  it("answers the ticked tracks in list order, not click order", () => {
    const selection = Selection.empty.click(rows, 4, false).click(rows, 0, false).click(rows, 2, false);
    expect(selection.chosen(rows).map((row) => row.id)).toEqual(["a", "c", "e"]);
  });

  it("starts from the given ids with no anchor", () => {
    const selection = Selection.of(["e"]);
    expect([selection.size, selection.lastClicked]).toEqual([1, null]);
  });
});
