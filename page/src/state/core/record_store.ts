// Copies of the core's stores. Like every store of the page they follow the
// Versioned convention: views subscribe through useStore and re-read the
// store when its version moves.

import { Versioned } from "../../changes/versioned";

// Asks the core for the whole state with its version.
export type Snapshot<T> = () => Promise<{ version: number; value: T }>;

// A copy of a core store whose events carry the whole record: the newest
// version wins, whether it comes as an event or as the answer to a request.
export class RecordStore<T> extends Versioned {
  value: T | null = null;
  // The core's version of `value`; -1 before the first record.
  coreVersion = -1;
  private requests = 0;

  constructor(private readonly snapshot: Snapshot<T>) {
    super();
  }

  receive(record: { version: number; value: T }): void {
    if (typeof record?.version !== "number" || record.version <= this.coreVersion) return;
    this.value = record.value;
    this.coreVersion = record.version;
    this.publish();
  }

  // Only the newest request may publish, and never an older version.
  async refresh(): Promise<void> {
    const mine = ++this.requests;
    const answer = await this.snapshot();
    if (mine === this.requests) this.receive(answer);
  }
}
