// The box into which a link is pasted or a search typed, and the requests it
// starts: of overlapping requests only the newest may show its result, set
// the error or end the busy state.

import { uiText } from "../strings";
import { errorText } from "./error_text";
import type { ShownPage } from "./navigation";
import { Versioned } from "./versioned";

export type OpenLink = (text: string) => Promise<ShownPage>;

// Failures of `openLink` that the box tells apart carry a code.
export function openErrorText(error: unknown): string {
  if ((error as { code?: unknown } | null)?.code === "unsupported") return uiText("unsupported");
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

  constructor(
    private readonly openLink: OpenLink,
    private readonly show: (page: ShownPage) => void,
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
      if (mine === this.requests) this.show(page);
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
}
