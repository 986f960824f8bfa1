import { describe, expect, it, vi } from "vitest";
import { FakeClock } from "../../testing/fake_clock";
import { Notices } from "./notices";
import { Toasts } from "./toasts";

const messages = (toasts: Toasts) => toasts.list.map((toast) => toast.message);

describe("Toasts", () => {
  it("keeps the three newest of four notices", () => {
    const timers = new FakeClock(1_000_000);
    const toasts = new Toasts(timers);
    for (const message of ["1", "2", "3", "4"]) {
      toasts.toast(message);
      timers.runFor(1000);
    }
    expect(messages(toasts)).toEqual(["2", "3", "4"]);
  });

  it("removes each toast five seconds after it came", () => {
    const timers = new FakeClock(1_000_000);
    const toasts = new Toasts(timers);
    toasts.toast("first");
    timers.runFor(2000);
    toasts.toast("second");
    timers.runFor(2999);
    expect(messages(toasts)).toEqual(["first", "second"]);
    timers.runFor(1);
    expect(messages(toasts)).toEqual(["second"]);
    timers.runFor(2000);
    expect(messages(toasts)).toEqual([]);
  });

  it("gives every toast its own id, even within one millisecond", () => {
    const toasts = new Toasts(new FakeClock(1_000_000));
    const ids = [toasts.toast("a").id, toasts.toast("b").id, toasts.toast("c").id];
    expect(new Set(ids).size).toBe(3);
  });

  it("runs an action once and removes its toast at once", () => {
    const timers = new FakeClock(1_000_000);
    const toasts = new Toasts(timers);
    const run = vi.fn();
    const toast = toasts.toast("Already downloaded", { label: "Download again", run });
    toasts.runAction(toast.id);
    toasts.runAction(toast.id);
    expect(run).toHaveBeenCalledTimes(1);
    expect(messages(toasts)).toEqual([]);
    timers.runFor(5000);
    expect(messages(toasts)).toEqual([]);
  });

  it("does not let a dropped toast's timer remove a later one", () => {
    const timers = new FakeClock(1_000_000);
    const toasts = new Toasts(timers);
    ["1", "2", "3", "4"].forEach((message) => toasts.toast(message));
    timers.runFor(4999);
    toasts.toast("5");
    timers.runFor(1);
    expect(messages(toasts)).toEqual(["5"]);
  });
});

describe("Notices", () => {
  it("reaches every listener until it unsubscribes", () => {
    const notices = new Notices();
    const heard: string[] = [];
    const stop = notices.onNotice((message) => heard.push(`a:${message}`));
    notices.onNotice((message) => heard.push(`b:${message}`));
    notices.notify("one");
    stop();
    notices.notify("two");
    expect(heard).toEqual(["a:one", "b:one", "b:two"]);
  });
});
