// The window's smallest size. Our own window keeps to it by itself; a
// browser's application window cannot be told, so there the page puts the
// window back when it is made smaller.

export const minimumWindowSize = { width: 900, height: 600 };

export interface Size {
  width: number;
  height: number;
}

// The size to put the window back to, or null when it is large enough. A
// screen too small for the minimum gets as much as it has, and a window is
// never made smaller by this.
export function minimumSizeCorrection(window: Size, screen: Size): Size | null {
  const fit = (now: number, least: number, room: number) => Math.max(now, Math.min(least, room));
  const width = fit(window.width, minimumWindowSize.width, screen.width);
  const height = fit(window.height, minimumWindowSize.height, screen.height);
  return width === window.width && height === window.height ? null : { width, height };
}

export function keepMinimumSize(target: Window): void {
  const correct = () => {
    const size = minimumSizeCorrection(
      { width: target.outerWidth, height: target.outerHeight },
      { width: target.screen.availWidth, height: target.screen.availHeight },
    );
    if (size) target.resizeTo(size.width, size.height);
  };
  target.addEventListener("resize", correct);
  correct();
}
