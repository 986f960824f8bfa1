// The output format: a drop-down of the four formats. The full form shows
// each format's description and opens towards the control's end; the compact
// form, beside download buttons, shows the short name and opens at its start.

import type { AudioFormat } from "../api/records";
import { uiText, type TextKey } from "../strings";
import { Dropdown, type DropdownOption } from "./dropdown";

export const formatOptions: ReadonlyArray<{ value: AudioFormat; short: string; label: TextKey }> = [
  { value: "mp3", short: "MP3", label: "formatMp3" },
  { value: "m4a", short: "M4A", label: "formatM4a" },
  { value: "flac", short: "FLAC", label: "formatFlac" },
  { value: "wav", short: "WAV", label: "formatWav" },
];

interface FormatPickerProps {
  value: string | null | undefined;
  onChange: (format: AudioFormat) => void;
  compact?: boolean;
}

export function FormatPicker({ value, onChange, compact = false }: FormatPickerProps) {
  const options: DropdownOption<AudioFormat>[] = formatOptions.map((option) => ({
    value: option.value,
    label: uiText(option.label),
  }));
  const shortOf = (option: DropdownOption<AudioFormat>) =>
    formatOptions.find((format) => format.value === option.value)?.short ?? option.label;
  return (
    <Dropdown
      class={compact ? "format-picker compact" : "format-picker"}
      label={uiText("format")}
      // A value that is none of the four shows as the first.
      value={formatOptions.find((option) => option.value === value)?.value ?? formatOptions[0].value}
      options={options}
      onChange={onChange}
      shown={compact ? shortOf : undefined}
      align={compact ? "start" : "end"}
    />
  );
}
