// The page's store convention for UI state: a change bumps the version and
// calls every listener; components re-read the state when the version moves.

export type Unsubscribe = () => void;

export class Versioned {
  private version = 0;
  private readonly listeners = new Set<() => void>();

  subscribe(listener: () => void): Unsubscribe {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  getVersion(): number {
    return this.version;
  }

  protected publish(): void {
    this.version++;
    for (const listener of [...this.listeners]) listener();
  }
}
