// A clock whose time moves only when a test says so. `advance` runs the timers
// that fall due in order and lets the promises they settle run in between;
// `runFor` runs them at once, for state that waits on timers alone.

import type { Timers } from "../state/window/timer";

interface Timer {
  at: number;
  order: number;
  callback: () => void;
}

// Lets every pending promise callback run.
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export class FakeClock implements Timers {
  private time: number;
  private timers = new Map<number, Timer>();
  private nextId = 1;

  constructor(start = 100_000) {
    this.time = start;
  }

  now(): number {
    return this.time;
  }

  setTimeout(callback: () => void, ms: number): unknown {
    const id = this.nextId++;
    this.timers.set(id, { at: this.time + Math.max(0, ms), order: id, callback });
    return id;
  }

  clearTimeout(handle: unknown): void {
    this.timers.delete(handle as number);
  }

  runFor(ms: number): void {
    const end = this.time + ms;
    while (this.runNext(end));
    this.time = end;
  }

  async advance(ms: number): Promise<void> {
    const end = this.time + ms;
    await settle();
    while (this.runNext(end)) await settle();
    this.time = end;
    await settle();
  }

  // Runs the first timer due by `end`; false when there is none.
  private runNext(end: number): boolean {
    const due = [...this.timers.entries()]
      .filter(([, timer]) => timer.at <= end)
      .sort(([, a], [, b]) => a.at - b.at || a.order - b.order)[0];
    if (!due) return false;
    const [id, timer] = due;
    this.timers.delete(id);
    this.time = timer.at;
    timer.callback();
    return true;
  }
}
