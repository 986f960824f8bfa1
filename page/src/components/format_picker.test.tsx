import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FormatPicker } from "./format_picker";

let host: HTMLElement;
beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
});
afterEach(() => {
  act(() => render(null, host));
  host.remove();
});

function open(value: string | null, compact: boolean, onChange = vi.fn()) {
  act(() => render(<FormatPicker value={value} compact={compact} onChange={onChange} />, host));
  const button = host.querySelector<HTMLButtonElement>('[aria-label^="Format"]')!;
  const closed = button.textContent;
  act(() => button.click());
  const list = host.querySelector('[role="listbox"]')!;
  return { closed, list, options: [...list.querySelectorAll<HTMLElement>('[role="option"]')], onChange };
}

describe("FormatPicker", () => {
  it.each([
    ["the full form shows the description and opens at the end", "wav", false, "WAV · 16-bit", "align-end"],
    ["the compact form shows the short name and opens at the start", "m4a", true, "M4A", "align-start"],
    ["a value that is none of the four shows as the first", "ogg", false, "MP3 · 320 kbps", "align-end"],
    ["no value shows as the first too", null, true, "MP3", "align-start"],
  ])("%s", (_, value, compact, closed, align) => {
    const shown = open(value, compact);
    expect(shown.closed).toBe(closed);
    expect(shown.list.classList.contains(align)).toBe(true);
  });

  it("lists the four formats in order and hands on the chosen one", () => {
    const { options, onChange } = open("mp3", true);
    expect(options.map((option) => option.textContent)).toEqual([
      "MP3 · 320 kbps",
      "M4A · AAC as streamed, not re-encoded",
      "FLAC · 16-bit",
      "WAV · 16-bit",
    ]);
    act(() => options[2].click());
    expect(onChange.mock.calls).toEqual([["flac"]]);
  });
});
