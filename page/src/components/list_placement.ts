// Where an open drop-down list goes so that it stays inside the window: at
// the edge of its control that was asked for unless it would pass the
// window's side there, and below the control unless there is room only above.

export type Align = "start" | "end";

export interface Placement {
  align: Align;
  up: boolean;
}

interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

const margin = 8;
const gap = 4;

export function listPlacement(
  control: Box,
  list: { width: number; height: number },
  window: { width: number; height: number },
  wanted: Align,
): Placement {
  const fitsStart = control.left + list.width <= window.width - margin;
  const fitsEnd = control.right - list.width >= margin;
  const align = wanted === "start" ? (fitsStart || !fitsEnd ? "start" : "end") : fitsEnd || !fitsStart ? "end" : "start";
  const fitsBelow = control.bottom + gap + list.height <= window.height - margin;
  const fitsAbove = control.top - gap - list.height >= margin;
  return { align, up: !fitsBelow && fitsAbove };
}
