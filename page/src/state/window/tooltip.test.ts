import { describe, expect, it } from "vitest";
import { FakeClock } from "../../testing/fake_clock";
import { TooltipState } from "./tooltip";

const box = { left: 10, top: 20, width: 30, height: 40 };

describe("TooltipState", () => {
  it("shows a tip only after the pointer rests for 350 ms", () => {
    const timers = new FakeClock(1_000_000);
    const tips = new TooltipState(timers);
    tips.hover("Settings", box);
    timers.runFor(349);
    expect(tips.shown).toBeNull();
    timers.runFor(1);
    expect(tips.shown).toEqual({ text: "Settings", box });
  });

  it("shows nothing for an element left before the delay, and restarts it on the next", () => {
    const timers = new FakeClock(1_000_000);
    const tips = new TooltipState(timers);
    tips.hover("Back", box);
    timers.runFor(300);
    tips.hover("Forward", box);
    timers.runFor(300);
    expect(tips.shown).toBeNull();
    timers.runFor(50);
    expect(tips.shown?.text).toBe("Forward");
    tips.leave();
    timers.runFor(1000);
    expect(tips.shown).toBeNull();
  });
});
