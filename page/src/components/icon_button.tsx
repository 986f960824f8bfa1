// A button showing one icon, named for assistive technology by its label and
// explained by a tooltip.

import type { JSX } from "preact";
import "./icon_button.css";
import { Icon, type IconName } from "./icon";

type ButtonAttributes = Omit<JSX.ButtonHTMLAttributes<HTMLButtonElement>, "icon" | "label">;

interface IconButtonProps extends ButtonAttributes {
  icon: IconName;
  // The accessible name; the tooltip's text when no other is given.
  label: string;
  tip?: string | null;
  size?: number;
}

export function IconButton({ icon, label, tip, size, class: className, ...rest }: IconButtonProps) {
  return (
    <button
      type="button"
      {...rest}
      class={className ? `icon-button ${className}` : "icon-button"}
      aria-label={label}
      data-tip={tip === null ? undefined : (tip ?? label)}
    >
      <Icon name={icon} size={size} />
    </button>
  );
}
