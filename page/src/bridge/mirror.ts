// A page-side copy of a core store that follows its version numbers. An event
// with `value` replaces the copy; any other event is a change on top of the
// version named by `base`, and a gap (missed versions) or a "resync" of the
// stream fetches a snapshot instead.

import { invoke, onEvent, onStreamOpen } from "./client";

export interface StoreEvent<T> {
  version: number;
  value?: T;
  base?: number;
}

export type ApplyChange<T> = (value: T, change: StoreEvent<T>) => T;

export class StoreMirror<T> {
  value: T | undefined = undefined;
  version = -1;
  private requests = 0;
  private listeners = new Set<(value: T, version: number) => void>();

  constructor(
    private readonly snapshot: () => Promise<StoreEvent<T>>,
    private readonly applyChange?: ApplyChange<T>,
  ) {}

  subscribe(listener: (value: T, version: number) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  receive(event: StoreEvent<T>): void {
    if (typeof event?.version !== "number" || event.version <= this.version) return;
    if ("value" in event) return this.set(event.value as T, event.version);
    if (this.applyChange && this.value !== undefined && event.base === this.version)
      return this.set(this.applyChange(this.value, event), event.version);
    void this.refresh();
  }

  // Only the newest snapshot request may publish, and never an older version.
  async refresh(): Promise<void> {
    const mine = ++this.requests;
    const answer = await this.snapshot();
    if (mine !== this.requests || answer.version < this.version) return;
    this.set(answer.value as T, answer.version);
  }

  private set(value: T, version: number): void {
    this.value = value;
    this.version = version;
    this.listeners.forEach((listener) => listener(value, version));
  }
}

// Follows the core store published as `event`, whose whole state the command
// `snapshotCommand` answers as {version, value}.
export function mirrorStore<T>(
  event: string,
  snapshotCommand: string,
  applyChange?: ApplyChange<T>,
): StoreMirror<T> {
  const mirror = new StoreMirror<T>(() => invoke(snapshotCommand), applyChange);
  onEvent(event, (payload) => mirror.receive(payload as StoreEvent<T>));
  onEvent("resync", () => void mirror.refresh());
  // The stream opens before the snapshot is asked, so no change falls between.
  onStreamOpen(() => void mirror.refresh());
  return mirror;
}
