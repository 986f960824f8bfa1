// The height of a browse view's sticky bar, kept in a CSS variable on the
// view, so that the table's head can stay in view just under it.

import type { RefObject } from "preact";
import { useEffect } from "preact/hooks";

export function useStickyBarHeight(bar: RefObject<HTMLElement>): void {
  useEffect(() => {
    const element = bar.current;
    const view = element?.closest<HTMLElement>(".browse-page");
    if (!element || !view || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => view.style.setProperty("--bar-height", `${element.offsetHeight}px`));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
}
