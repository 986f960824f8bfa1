// The back/forward history of views. It lives in memory only and starts at
// home on every start.

import type { CataloguePage } from "../../api/records";
import { Versioned } from "../../changes/versioned";

export type View =
  | { kind: "home" }
  | { kind: "page"; page: CataloguePage }
  | { kind: "batch"; batchId: string }
  | { kind: "about" };

export function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const aKeys = Object.keys(a);
  const bKeys = Object.keys(b);
  if (aKeys.length !== bKeys.length) return false;
  return aKeys.every(
    (key) =>
      Object.hasOwn(b, key) &&
      sameValue((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]),
  );
}

export class Navigation extends Versioned {
  private views: View[] = [{ kind: "home" }];
  private at = 0;

  // `moved` runs after every navigation and every step back or forward: the
  // shell closes the drawer and scrolls the view area to the top there.
  constructor(private readonly moved: (how: "navigate" | "step") => void = () => {}) {
    super();
  }

  get current(): View {
    return this.views[this.at];
  }

  get index(): number {
    return this.at;
  }

  get length(): number {
    return this.views.length;
  }

  get canBack(): boolean {
    return this.at > 0;
  }

  get canForward(): boolean {
    return this.at < this.views.length - 1;
  }

  navigate(view: View): void {
    if (!sameValue(view, this.current)) {
      this.views = [...this.views.slice(0, this.at + 1), view];
      this.at = this.views.length - 1;
    }
    this.publish();
    this.moved("navigate");
  }

  back(): void {
    this.step(-1);
  }

  forward(): void {
    this.step(1);
  }

  private step(by: number): void {
    const to = this.at + by;
    if (to < 0 || to >= this.views.length) return;
    this.at = to;
    this.publish();
    this.moved("step");
  }
}
