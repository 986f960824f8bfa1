// The box into which a link is pasted or a search typed, and the requests it
// starts: of overlapping requests only the newest may show its result, set
// the error or end the busy state.

import { uiText } from "../../strings";
import { errorText } from "../window/error_text";
import { hasCode } from "../../api/errors";
import type { CataloguePage } from "../../api/records";
import type { View } from "./navigation";
import { Versioned } from "../../changes/versioned";

export type OpenLink = (text: string) => Promise<CataloguePage>;

// Failures of `openLink` that the box tells apart carry a code.
export function openErrorText(error: unknown): string {
  if (hasCode(error, "open_link", "unsupported")) return uiText("unsupported");
  const message = error instanceof Error ? error.message : "";
  return message || uiText("network");
}

export class SearchBox extends Versioned {
  text = "";
  busy = false;
  error = "";
  // The technical part of the error (a status, a host), for a line of its own.
  errorDetails = "";
  private requests = 0;
  // What the box opened last, and the page that came of it.
  private opened: { text: string; key: string } | null = null;

  constructor(
    private readonly openLink: OpenLink,
    private readonly show: (page: CataloguePage) => void,
  ) {
    super();
  }

  // What the user types; typing clears the error.
  type(text: string): void {
    this.text = text;
    this.error = "";
    this.errorDetails = "";
    this.publish();
  }

  // Text the shell puts in the box (a link from the clipboard or the start).
  put(text: string): void {
    this.text = text;
    this.publish();
  }

  async openText(text: string): Promise<void> {
    if (!text.trim()) return;
    const mine = ++this.requests;
    this.busy = true;
    this.error = "";
    this.errorDetails = "";
    this.publish();
    try {
      const page = await this.openLink(text);
      if (mine === this.requests) {
        this.opened = { text, key: page.key };
        this.show(page);
      }
    } catch (error) {
      if (mine === this.requests) {
        const { headline, details } = errorText(openErrorText(error));
        this.error = headline;
        this.errorDetails = details ?? "";
      }
    }
    if (mine !== this.requests) return;
    this.busy = false;
    this.publish();
  }

  // Another view took the window (a batch, back, a link inside a view): an
  // old error no longer belongs to it, nor does the link that opened another
  // page. Text the user typed or the clipboard put in stays.
  viewShown(view: View): void {
    if (this.busy || (view.kind === "page" && view.page.key === this.opened?.key)) return;
    const stale = this.opened !== null && this.text === this.opened.text;
    if (!this.error && !stale) return;
    this.error = "";
    this.errorDetails = "";
    if (stale) this.text = "";
    this.opened = null;
    this.publish();
  }
}
