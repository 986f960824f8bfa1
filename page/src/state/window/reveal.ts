// Showing saved files and batch folders in the system's file manager. The
// core does the file work; the page tells the user when a file has gone or
// the file manager could not be reached.

import { uiText } from "../../strings";

// "gone" when the file (or every file of the batch) is no longer there.
export type RevealOutcome = "shown" | "gone";

export interface RevealBatch {
  id: string;
  folder?: string | null;
}

export interface RevealCommands {
  revealFile(path: string): Promise<RevealOutcome>;
  revealBatch(batch: RevealBatch): Promise<RevealOutcome>;
}

export class FileReveal {
  constructor(
    private readonly commands: RevealCommands,
    private readonly notify: (message: string) => void,
  ) {}

  revealFile(path: string): Promise<void> {
    return this.tell(() => this.commands.revealFile(path));
  }

  revealBatch(batch: RevealBatch): Promise<void> {
    return this.tell(() => this.commands.revealBatch(batch));
  }

  private async tell(reveal: () => Promise<RevealOutcome>): Promise<void> {
    try {
      if ((await reveal()) === "gone") this.notify(uiText("fileGone"));
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      this.notify(uiText("revealFailed", { message }));
    }
  }
}
