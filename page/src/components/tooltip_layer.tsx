// Shows the tooltip of any element that carries data-tip once the pointer has
// rested on it.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { TooltipState } from "../state/window/tooltip";
import { useStore } from "../changes/use_follow";
import "./tooltip_layer.css";

const gap = 6;
const margin = 8;

function tipped(target: EventTarget | null): HTMLElement | null {
  return target instanceof Element ? target.closest<HTMLElement>("[data-tip]") : null;
}

export function TooltipLayer({ tips }: { tips: TooltipState }) {
  useStore(tips);
  const bubble = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useEffect(() => {
    let over: HTMLElement | null = null;
    const enter = (event: Event) => {
      const element = tipped(event.target);
      if (element === over) return;
      over = element;
      if (!element || (element as HTMLButtonElement).disabled) return tips.leave();
      const box = element.getBoundingClientRect();
      tips.hover(element.dataset.tip ?? "", box);
    };
    const leave = () => {
      over = null;
      tips.leave();
    };
    document.addEventListener("pointerover", enter);
    document.documentElement.addEventListener("pointerleave", leave);
    for (const type of ["pointerdown", "keydown", "wheel"]) document.addEventListener(type, leave, true);
    window.addEventListener("blur", leave);
    return () => {
      document.removeEventListener("pointerover", enter);
      document.documentElement.removeEventListener("pointerleave", leave);
      for (const type of ["pointerdown", "keydown", "wheel"]) document.removeEventListener(type, leave, true);
      window.removeEventListener("blur", leave);
    };
  }, [tips]);

  const shown = tips.shown;
  useLayoutEffect(() => {
    setPlace(null);
    if (!shown || !bubble.current) return;
    const own = bubble.current.getBoundingClientRect();
    const { box } = shown;
    const below = box.top + box.height + gap;
    const top = below + own.height > innerHeight - margin ? box.top - gap - own.height : below;
    const centred = box.left + box.width / 2 - own.width / 2;
    const left = Math.max(margin, Math.min(centred, innerWidth - own.width - margin));
    setPlace({ left, top });
  }, [shown]);

  if (!shown) return null;
  return (
    <div
      ref={bubble}
      class="tooltip"
      role="tooltip"
      style={place ?? { left: 0, top: 0, visibility: "hidden" }}
    >
      {shown.text}
    </div>
  );
}
