// An on/off switch, announced as a switch with its state.

import "./toggle_switch.css";

interface ToggleSwitchProps {
  label: string;
  on: boolean;
  onChange: (on: boolean) => void;
  disabled?: boolean;
}

export function ToggleSwitch({ label, on, onChange, disabled }: ToggleSwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      class="toggle-switch"
      aria-checked={on}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!on)}
    >
      <span class="toggle-switch-knob" />
    </button>
  );
}
