// The settings drawer's state beyond the settings record itself: the save
// folder's short name and its two actions, and the application version the
// footer shows.

import { Versioned } from "../../changes/versioned";

// The last two parts of a folder, joined with "/": C:\Users\me\Music\Sondrel
// and /home/me/Music/Sondrel/ both give Music/Sondrel.
export function folderLabel(path: string): string {
  return path
    .split(/[\\/]+/)
    .filter((part) => part !== "")
    .slice(-2)
    .join("/");
}

export interface SaveFolderSurroundings {
  current(): string | undefined;
  // The system folder picker, opened at `start`; null when cancelled.
  choose(start: string | undefined): Promise<string | null>;
  store(folder: string): Promise<unknown>;
  open(folder: string): Promise<unknown>;
  // A picker that could not open at all.
  failed(message: string): void;
}

export class SaveFolder {
  constructor(private readonly around: SaveFolderSurroundings) {}

  async change(): Promise<void> {
    let chosen: string | null;
    try {
      chosen = await this.around.choose(this.around.current());
    } catch (error) {
      this.around.failed(error instanceof Error ? error.message : String(error));
      return;
    }
    // A cancelled picker changes nothing.
    if (chosen) await this.around.store(chosen);
  }

  // Showing the folder is a convenience: when the file manager cannot, the
  // user has lost nothing.
  async open(): Promise<void> {
    const folder = this.around.current();
    if (!folder) return;
    await this.around.open(folder).catch(() => {});
  }
}

// The application version, asked again each time the drawer opens: empty
// until known or when it cannot be read, "dev" without the app's core.
export class AppVersion extends Versioned {
  text = "";
  private requests = 0;

  constructor(
    private readonly read: () => Promise<string>,
    private readonly withCore: boolean,
  ) {
    super();
  }

  async refresh(): Promise<void> {
    if (!this.withCore) return this.set("dev");
    const mine = ++this.requests;
    let text = "";
    try {
      text = String((await this.read()) ?? "");
    } catch {
      text = "";
    }
    // Only the newest answer may show.
    if (mine === this.requests) this.set(text);
  }

  private set(text: string): void {
    if (text === this.text) return;
    this.text = text;
    this.publish();
  }
}
