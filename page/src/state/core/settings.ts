// The user's settings as the core holds them. Changes go through the core,
// which answers and publishes the whole record with its version.

import type { Settings } from "../../api/records";
import { RecordStore, type Snapshot } from "./record_store";

export type SaveSettings = (patch: Partial<Settings>) => Promise<{
  version: number;
  value: Settings;
}>;

export class SettingsStore extends RecordStore<Settings> {
  constructor(
    load: Snapshot<Settings>,
    private readonly saveRecord: SaveSettings,
  ) {
    super(load);
  }

  // Merges the patch into the settings; answers the stored record (the core
  // clamps what it must, such as the number of downloads at once).
  async save(patch: Partial<Settings>): Promise<Settings> {
    const answer = await this.saveRecord(patch);
    this.receive(answer);
    return answer.value;
  }
}
