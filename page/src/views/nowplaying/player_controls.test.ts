import { describe, expect, it } from "vitest";
import { rangeFill } from "./player_controls";

describe("rangeFill", () => {
  it.each([
    [30, 120, "25%"],
    [0, 0, "0%"],
    [5, 0, "0%"],
    [200, 120, "100%"],
    [-1, 1, "0%"],
    [0.333, 1, "33.3%"],
  ])("%d of %d fills %s", (value, max, fill) => expect(rangeFill(value, max)).toEqual({ "--fill": fill }));
});
