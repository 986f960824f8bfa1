// Opening what the user typed: only the newest request may show its result.

import { BridgeError, invoke } from "../bridge/client";
import { uiText } from "../strings";

export interface OpenedPage {
  kind: string;
  title: string;
  subtitle?: string | null;
  key?: string;
}

export interface OpenState {
  busy: boolean;
  error: string;
  page: OpenedPage | null;
}

export function openErrorText(error: unknown): string {
  if (error instanceof BridgeError && error.code === "unsupported") return uiText("unsupported");
  const message = error instanceof Error ? error.message : "";
  return message || uiText("network");
}

export class Opener {
  state: OpenState = { busy: false, error: "", page: null };
  private requests = 0;

  constructor(
    private readonly onChange: (state: OpenState) => void,
    private readonly open: (text: string) => Promise<OpenedPage> = (text) =>
      invoke<OpenedPage>("open_link", { text }),
  ) {}

  clearError(): void {
    if (this.state.error) this.update({ error: "" });
  }

  async openText(text: string): Promise<void> {
    if (!text.trim()) return;
    const mine = ++this.requests;
    this.update({ busy: true, error: "" });
    try {
      const page = await this.open(text);
      if (mine === this.requests) this.update({ page });
    } catch (error) {
      if (mine === this.requests) this.update({ error: openErrorText(error) });
    } finally {
      if (mine === this.requests) this.update({ busy: false });
    }
  }

  private update(change: Partial<OpenState>): void {
    this.state = { ...this.state, ...change };
    this.onChange(this.state);
  }
}
