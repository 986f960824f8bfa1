// "Use cookies from": the browser whose sign-in the download engine borrows
// when YouTube asks for a bot check. The engine reads the cookies itself;
// the page only names the browser.

import { uiText, type TextKey } from "../strings";
import { Dropdown, type DropdownOption } from "./dropdown";

// As the engine's --cookies-from-browser names them, after "none".
export const cookieChoices = ["none", "firefox", "chrome", "chromium", "edge", "brave", "opera", "vivaldi"] as const;

const known = (value: string | null | undefined): boolean =>
  (cookieChoices as readonly string[]).includes(value ?? "none");

// What the picker says under itself: a value the engine would not know is
// used as none, and the user is told so.
export function cookiesNote(value: string | null | undefined): string | null {
  return known(value) ? null : uiText("cookiesUnknown", { value });
}

interface CookiesPickerProps {
  value: string | null | undefined;
  onChange: (browser: string) => void;
  align?: "start" | "end";
}

export function CookiesPicker({ value, onChange, align = "end" }: CookiesPickerProps) {
  const options: DropdownOption<string>[] = cookieChoices.map((choice) => ({
    value: choice,
    label: uiText(`cookies.${choice}` as TextKey),
  }));
  return (
    <Dropdown
      class="cookies-picker"
      label={uiText("cookiesFrom")}
      value={known(value) ? (value ?? "none") : "none"}
      options={options}
      onChange={onChange}
      align={align}
    />
  );
}
