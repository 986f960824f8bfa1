import { describe, expect, it } from "vitest";
import { FullScreenSwitch } from "./full_screen";

function windowSwitch(fails = false) {
  const calls: boolean[] = [];
  const full = new FullScreenSwitch(async (on) => {
    calls.push(on);
    if (fails) throw new Error("no window");
  });
  return { full, calls };
}

describe("the full-screen button", () => {
  it.each([
    { presses: 1, on: true, calls: [true] },
    { presses: 2, on: false, calls: [true, false] },
  ])("pressed $presses times leaves full screen $on", async ({ presses, on, calls }) => {
    const { full, calls: made } = windowSwitch();
    for (let i = 0; i < presses; i++) await full.toggle();
    expect([full.on, made]).toEqual([on, calls]);
  });

  it.each([
    { presses: 0, calls: [] },
    { presses: 1, calls: [true, false] },
    { presses: 2, calls: [true, false] },
  ])("closing the view after $presses presses switches back only what it switched on", async ({ presses, calls }) => {
    const { full, calls: made } = windowSwitch();
    for (let i = 0; i < presses; i++) await full.toggle();
    await full.release();
    expect([full.on, made]).toEqual([false, calls]);
  });

  it("stays off when the window cannot switch", async () => {
    const { full } = windowSwitch(true);
    await full.toggle();
    expect(full.on).toBe(false);
    await full.release();
  });

  it("switches back a full screen that came on after the view closed", async () => {
    const calls: boolean[] = [];
    let answer = () => {};
    const full = new FullScreenSwitch((on) => {
      calls.push(on);
      return on ? new Promise<void>((resolve) => (answer = resolve)) : Promise.resolve();
    });
    const pressed = full.toggle();
    const released = full.release();
    answer();
    await Promise.all([pressed, released]);
    expect([full.on, calls]).toEqual([false, [true, false]]);
  });
});
