// Tooltips show after the pointer has rested on an element for a moment, so
// that passing over a row of buttons does not flash their texts.

import { realTimers, type Timers } from "./timer";
import { Versioned } from "../../changes/versioned";

export const tooltipDelayMs = 350;

export interface TipBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface ShownTip {
  text: string;
  box: TipBox;
}

export class TooltipState extends Versioned {
  shown: ShownTip | null = null;
  private pending: unknown = null;

  constructor(private readonly timers: Timers = realTimers) {
    super();
  }

  hover(text: string, box: TipBox): void {
    this.leave();
    if (!text) return;
    this.pending = this.timers.setTimeout(() => {
      this.pending = null;
      this.shown = { text, box };
      this.publish();
    }, tooltipDelayMs);
  }

  leave(): void {
    if (this.pending !== null) this.timers.clearTimeout(this.pending);
    this.pending = null;
    if (!this.shown) return;
    this.shown = null;
    this.publish();
  }
}
