import { describe, expect, it } from "vitest";
import { uiText } from "../strings";
import { revealLabelKey } from "./reveal_label";

describe("revealLabelKey", () => {
  it.each([
    ["Win32", "Show in Explorer"],
    ["MacIntel", "Show in Finder"],
    ["Linux x86_64", "Show in folder"],
    ["", "Show in folder"],
  ])("on %j reads %s", (platform, label) => expect(uiText(revealLabelKey(platform))).toBe(label));
});
