// Stands in the view area for an opened page until its view exists: the
// title and a way to download what it lists.

import type { BatchTrack } from "../state/download_action";
import { uiText } from "../strings";
import type { PageViewProps } from "./places";

export function PagePlaceholder({ page, download }: PageViewProps) {
  const tracks = (page.kind === "artist" ? page.topTracks : page.tracks) as BatchTrack[] | undefined;
  return (
    <section class="page-placeholder">
      <h1 class="page-title">{page.title}</h1>
      {!!tracks?.length && (
        <button type="button" class="primary-button" onClick={() => void download(page, tracks)}>
          {uiText("downloadAll")}
        </button>
      )}
    </section>
  );
}
