// A drop-down list: a button showing the chosen option and, while open, the
// list of options. The list takes Escape for itself, so closing it leaves
// whatever it sits in (a drawer, a dialog) open.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { Icon } from "./icon";
import { listPlacement, type Placement } from "./list_placement";
import "./dropdown.css";

export interface DropdownOption<T> {
  value: T;
  label: string;
}

interface DropdownProps<T> {
  label: string;
  value: T;
  options: readonly DropdownOption<T>[];
  onChange: (value: T) => void;
  // What the closed control shows; the option's label by default.
  shown?: (option: DropdownOption<T>) => string;
  // Which edge of the control the open list lines up with.
  align?: "start" | "end";
  disabled?: boolean;
  class?: string;
}

export function Dropdown<T>(props: DropdownProps<T>) {
  const { label, value, options, onChange, shown, align = "start", disabled } = props;
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const [placement, setPlacement] = useState<Placement>({ align, up: false });
  const root = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const chosen = Math.max(
    0,
    options.findIndex((option) => Object.is(option.value, value)),
  );

  const show = () => {
    setActive(chosen);
    setPlacement({ align, up: false });
    setOpen(true);
  };
  const hide = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  const pick = (index: number) => {
    hide(true);
    if (!Object.is(options[index].value, value)) onChange(options[index].value);
  };

  // Measured before the list is first painted, so that it never shows cut off.
  useLayoutEffect(() => {
    if (!open || !list.current || !button.current) return;
    const size = list.current.getBoundingClientRect();
    // Nothing laid out (no layout engine): the asked-for edge stands.
    if (size.width === 0) return;
    const place = { width: window.innerWidth, height: window.innerHeight };
    setPlacement(listPlacement(button.current.getBoundingClientRect(), size, place, align));
  }, [open]);

  useEffect(() => {
    if (!open) return;
    list.current?.focus();
    const outside = (event: Event) => {
      if (!root.current?.contains(event.target as Node)) hide(false);
    };
    const blurred = () => hide(false);
    document.addEventListener("mousedown", outside, true);
    window.addEventListener("blur", blurred);
    return () => {
      document.removeEventListener("mousedown", outside, true);
      window.removeEventListener("blur", blurred);
    };
  }, [open]);

  const onListKey = (event: KeyboardEvent) => {
    const moves: Record<string, number> = { ArrowDown: 1, ArrowUp: -1 };
    if (event.key in moves) setActive((at) => (at + moves[event.key] + options.length) % options.length);
    else if (event.key === "Home") setActive(0);
    else if (event.key === "End") setActive(options.length - 1);
    else if (event.key === "Enter" || event.key === " ") pick(active);
    else if (event.key === "Escape") hide(true);
    else if (event.key === "Tab") return hide(false);
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

  const onButtonKey = (event: KeyboardEvent) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    show();
  };

  const current = options[chosen];
  const closedText = current ? (shown ?? ((o) => o.label))(current) : "";
  const id = useRef(`dropdown-${Math.random().toString(36).slice(2)}`).current;
  return (
    <div class={`dropdown${props.class ? ` ${props.class}` : ""}`} ref={root}>
      <button
        ref={button}
        type="button"
        class="dropdown-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        // Named with what it shows, so that speech input can say either.
        aria-label={current ? `${label} ${closedText}` : label}
        disabled={disabled}
        onClick={() => (open ? hide(true) : show())}
        onKeyDown={onButtonKey}
      >
        <span class="dropdown-value">{closedText}</span>
        <Icon name="chevronDown" size={16} />
      </button>
      {open && (
        <ul
          ref={list}
          class={`dropdown-list align-${placement.align}${placement.up ? " up" : ""}`}
          role="listbox"
          aria-label={label}
          tabIndex={-1}
          aria-activedescendant={`${id}-${active}`}
          onKeyDown={onListKey}
        >
          {options.map((option, index) => (
            <li
              id={`${id}-${index}`}
              key={index}
              role="option"
              aria-selected={index === chosen}
              class={index === active ? "active" : undefined}
              onMouseEnter={() => setActive(index)}
              onClick={() => pick(index)}
            >
              <span>{option.label}</span>
              {index === chosen && <Icon name="check" size={16} />}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
