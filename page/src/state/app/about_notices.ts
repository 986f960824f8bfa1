// The licence and third-party notices the About view shows, read from the
// core once: a failed read is tried again the next time the view opens.

import { Versioned } from "../../changes/versioned";

export type NoticesState =
  | { kind: "loading" }
  | { kind: "shown"; text: string }
  | { kind: "failed"; message: string };

export class AboutNotices extends Versioned {
  state: NoticesState = { kind: "loading" };
  private reading: Promise<void> | null = null;

  constructor(private readonly read: () => Promise<string>) {
    super();
  }

  // Opening the view twice while the core answers asks once.
  load(): Promise<void> {
    if (this.state.kind === "shown") return Promise.resolve();
    this.reading ??= this.readOnce().finally(() => (this.reading = null));
    return this.reading;
  }

  private async readOnce(): Promise<void> {
    this.set({ kind: "loading" });
    try {
      this.set({ kind: "shown", text: String(await this.read()) });
    } catch (error) {
      this.set({ kind: "failed", message: error instanceof Error ? error.message : String(error) });
    }
  }

  private set(state: NoticesState): void {
    this.state = state;
    this.publish();
  }
}
