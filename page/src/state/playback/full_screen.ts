// The now-playing view's full-screen button: it switches the window and
// remembers whether it did, so that closing the view switches it back.

import { Versioned } from "../../changes/versioned";

export class FullScreenSwitch extends Versioned {
  on = false;
  private requests = 0;
  private inFlight: Promise<unknown> | null = null;

  constructor(private readonly setFullScreen: (on: boolean) => Promise<unknown>) {
    super();
  }

  async toggle(): Promise<void> {
    const want = !this.on;
    const request = ++this.requests;
    const call = this.setFullScreen(want);
    this.inFlight = call;
    try {
      await call;
    } catch {
      return; // The window stays as it was.
    } finally {
      if (this.inFlight === call) this.inFlight = null;
    }
    if (request !== this.requests) return;
    this.on = want;
    this.publish();
  }

  // The view closes: full screen that it switched on, or is switching on,
  // goes off again.
  async release(): Promise<void> {
    ++this.requests;
    const pending = this.inFlight;
    const wasOn = this.on;
    if (wasOn) {
      this.on = false;
      this.publish();
    }
    if (pending) await pending.catch(() => {});
    if (wasOn || pending) await this.setFullScreen(false).catch(() => {});
  }
}
