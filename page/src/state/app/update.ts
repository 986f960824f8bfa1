// The application update state: checks shortly after start and every six
// hours, downloads a newer version as soon as one is found, and installs it
// and restarts only when the user asks and no download is running. The host
// keeps the downloaded package; the page keeps the state the views show.

import type { UpdateFound } from "../../api/records";
import type { Timers } from "../window/timer";
import { Versioned } from "../../changes/versioned";

export type CheckOutcome = "idle" | "checking" | "latest" | "failed";

export interface UpdateState {
  ready: string | null; // a downloaded version waiting to be installed
  downloading: string | null;
  installing: boolean;
  checked: CheckOutcome;
}

// What the page reads of the update the maker offers.
export type FoundUpdate = Pick<UpdateFound, "version" | "current">;

// The host's updater as the page uses it.
export interface PlatformUpdater {
  check(): Promise<FoundUpdate | null>;
  download(): Promise<void>;
  install(): Promise<void>;
  restart(): Promise<void>;
}

export interface UpdateSurroundings {
  updater: PlatformUpdater;
  insideHost: boolean;
  queueBusy(): boolean;
  // The page's stored `preview-update` text, for a look at the update note
  // without the host.
  storedPreview(): string | null;
  timers: Timers;
}

export const previewStorageKey = "preview-update";
export const firstCheckMs = 15_000;
export const checkEveryMs = 21_600_000;

export class Updates extends Versioned {
  state: UpdateState = { ready: null, downloading: null, installing: false, checked: "idle" };
  private checking: Promise<void> | null = null;

  constructor(private readonly around: UpdateSurroundings) {
    super();
  }

  startUpdateChecks(): void {
    if (!this.around.insideHost) {
      if (this.around.storedPreview() !== null) this.applyPreview();
      return;
    }
    const { timers } = this.around;
    timers.setTimeout(() => void this.checkForUpdate(), firstCheckMs);
    const every = () => {
      timers.setTimeout(every, checkEveryMs);
      void this.checkForUpdate();
    };
    timers.setTimeout(every, checkEveryMs);
  }

  // Ends when the check, and a download it started, has ended. Concurrent
  // callers share one check.
  checkForUpdate(): Promise<void> {
    if (!this.around.insideHost) {
      this.applyPreview();
      return Promise.resolve();
    }
    if (this.state.ready !== null) return Promise.resolve();
    if (!this.checking) {
      this.checking = this.runCheck().finally(() => {
        this.checking = null;
      });
    }
    return this.checking;
  }

  async installUpdate(): Promise<void> {
    if (!this.canInstall()) return;
    this.set({ installing: true });
    try {
      await this.around.updater.install();
      await this.around.updater.restart();
    } catch {
      // The update stays ready; the user may try again.
      this.set({ installing: false });
    }
  }

  private canInstall(): boolean {
    const { ready, installing } = this.state;
    return ready !== null && !installing && !this.around.queueBusy() && this.around.insideHost;
  }

  private async runCheck(): Promise<void> {
    const { updater } = this.around;
    this.set({ checked: "checking" });
    try {
      const found = await updater.check();
      if (!found) {
        this.set({ checked: "latest" });
        return;
      }
      this.set({ downloading: found.version, checked: "idle" });
      await updater.download();
      this.set({ ready: found.version, downloading: null });
    } catch {
      this.set({ downloading: null, checked: "failed" });
    }
  }

  private applyPreview(): void {
    const preview = this.around.storedPreview();
    if (preview !== null) this.set({ ready: preview, checked: "idle" });
    else this.set({ checked: "latest" });
  }

  private set(changes: Partial<UpdateState>): void {
    this.state = { ...this.state, ...changes };
    this.publish();
  }
}

// What the sidebar's restart button says, by strings-table key, and whether
// it may be pressed.
export function restartButton(
  state: UpdateState,
  queueBusy: boolean,
): { key: "updating" | "restartAfterDownloads" | "restartToUpdate"; enabled: boolean } {
  if (state.installing) return { key: "updating", enabled: false };
  if (queueBusy) return { key: "restartAfterDownloads", enabled: false };
  return { key: "restartToUpdate", enabled: true };
}

// What the settings drawer's footer says of updates: a note, or the check
// button with its label.
export type FooterUpdate =
  | { kind: "note"; key: "updateReady" | "updateDownloading"; version: string }
  | {
      kind: "button";
      key: "checkingUpdates" | "upToDate" | "updateFailed" | "checkUpdates";
      enabled: boolean;
    };

export function footerUpdate(state: UpdateState): FooterUpdate {
  if (state.ready !== null) return { kind: "note", key: "updateReady", version: state.ready };
  if (state.downloading !== null)
    return { kind: "note", key: "updateDownloading", version: state.downloading };
  const labels = {
    checking: "checkingUpdates",
    latest: "upToDate",
    failed: "updateFailed",
    idle: "checkUpdates",
  } as const;
  return { kind: "button", key: labels[state.checked], enabled: state.checked !== "checking" };
}
