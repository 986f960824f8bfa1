// When the window gains focus, a Spotify link newly copied elsewhere goes into
// the search box, ready to open, unless the user is in the middle of typing
// a search there.

import { parseSpotifyLink } from "./spotify_link";

export interface SearchText {
  readonly text: string;
  put(text: string): void;
}

export class ClipboardPickup {
  private lastTaken: string | null = null;
  private reads = 0;

  constructor(
    private readonly readClipboard: () => Promise<string>,
    private readonly box: SearchText,
  ) {}

  async windowFocused(): Promise<void> {
    const mine = ++this.reads;
    let text = "";
    try {
      text = (await this.readClipboard()) ?? "";
    } catch {
      text = "";
    }
    if (mine !== this.reads) return;
    const link = text.trim();
    if (!parseSpotifyLink(link) || link === this.lastTaken) return;
    const typed = this.box.text.trim();
    if (typed && !parseSpotifyLink(typed)) return;
    this.lastTaken = link;
    this.box.put(link);
  }
}
