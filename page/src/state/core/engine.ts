// The download engine's state as the core publishes it, and the request to
// install or update it (whose failure shows through the state).

import type { EngineState } from "../../api/records";
import { RecordStore, type Snapshot } from "./record_store";

export class EngineStore extends RecordStore<EngineState> {
  constructor(
    state: Snapshot<EngineState>,
    private readonly ensureEngine: (force: boolean) => Promise<unknown>,
  ) {
    super(state);
  }

  // Installs the engine when there is none (or a newer one with `force`).
  async ensure(force = false): Promise<void> {
    try {
      await this.ensureEngine(force);
    } catch {
      // The state carries the error for the views.
    }
  }
}
