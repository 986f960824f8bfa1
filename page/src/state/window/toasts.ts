// Short-lived notices at the foot of the window: the three newest stay, and
// each goes by itself after five seconds.

import { realTimers, type Timers } from "./timer";
import { Versioned } from "../../changes/versioned";

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  id: number;
  message: string;
  action?: ToastAction;
}

export const toastLifetimeMs = 5000;
const kept = 3;

export class Toasts extends Versioned {
  list: readonly Toast[] = [];
  private readonly expiries = new Map<number, unknown>();

  constructor(private readonly timers: Timers = realTimers) {
    super();
  }

  toast(message: string, action?: ToastAction): Toast {
    const toast: Toast = { id: this.timers.now() + Math.random(), message, action };
    const list = [...this.list, toast];
    for (const dropped of list.slice(0, Math.max(0, list.length - kept))) this.forget(dropped.id);
    this.list = list.slice(-kept);
    this.expiries.set(
      toast.id,
      this.timers.setTimeout(() => this.remove(toast.id), toastLifetimeMs),
    );
    this.publish();
    return toast;
  }

  remove(id: number): void {
    if (!this.list.some((toast) => toast.id === id)) return;
    this.forget(id);
    this.list = this.list.filter((toast) => toast.id !== id);
    this.publish();
  }

  // Pressing a toast's action runs it and takes the toast away at once.
  runAction(id: number): void {
    const toast = this.list.find((each) => each.id === id);
    if (!toast?.action) return;
    this.remove(id);
    toast.action.run();
  }

  private forget(id: number): void {
    if (this.expiries.has(id)) this.timers.clearTimeout(this.expiries.get(id));
    this.expiries.delete(id);
  }
}
