// Hands tracks from a shown page to the download queue as one batch, and
// tells the user what happened.

import type { Commands } from "../../api/commands";
import type { CataloguePage, EnqueueCounts, Placement, Track } from "../../api/records";
import { uiText } from "../../strings";
import type { ToastAction } from "../window/toasts";

export type BatchRequest = Commands["enqueue"]["args"];

const text = (value: unknown) => (typeof value === "string" && value ? value : null);

// What the batch is called and where it comes from. One track picked from a
// search stands for itself; every other download is named after its page.
export function batchRequest(
  page: CataloguePage,
  tracks: Track[],
  placement: Placement[] | undefined,
  force: boolean,
): BatchRequest {
  const lone = page.kind === "search" && tracks.length === 1 ? tracks[0] : null;
  const source = lone ? `track:${lone.id}` : page.key;
  const title = lone ? lone.title : page.kind === "search" ? String(page.query ?? "") : page.title;
  const cover =
    page.kind === "search"
      ? text(tracks[0].cover)
      : page.kind === "artist"
        ? (text(page.avatar) ?? text(page.image))
        : text(page.image);
  return { source, title, cover, tracks, ...(placement ? { placement } : {}), force };
}

export class DownloadAction {
  constructor(
    private readonly enqueue: (request: BatchRequest) => Promise<EnqueueCounts>,
    private readonly toast: (message: string, action?: ToastAction) => void,
  ) {}

  async downloadTracks(
    page: CataloguePage,
    tracks: Track[],
    placement?: Placement[],
    force = false,
  ): Promise<void> {
    if (tracks.length === 0) return;
    let answer: EnqueueCounts;
    try {
      answer = await this.enqueue(batchRequest(page, tracks, placement, force));
    } catch (error) {
      this.toast(error instanceof Error && error.message ? error.message : String(error));
      return;
    }
    if (answer.queued === 0 && answer.skipped > 0)
      this.toast(uiText("alreadyAll"), {
        label: uiText("again"),
        run: () => void this.downloadTracks(page, tracks, placement, true),
      });
    else this.toast(uiText("queued", { n: answer.queued }));
  }
}
