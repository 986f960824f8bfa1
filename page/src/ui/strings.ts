// Every text the views show, by key; {name} placeholders take parameters.
const texts = {
  placeholder: "Paste a Spotify or Apple Music link, or search",
  unsupported: "That link isn’t supported",
  network: "Couldn’t reach Spotify. Check your connection.",
} as const;

export type TextKey = keyof typeof texts;

export function uiText(key: TextKey, params: Record<string, string | number> = {}): string {
  return texts[key].replace(/\{(\w+)\}/g, (whole, name: string) =>
    name in params ? String(params[name]) : whole,
  );
}
