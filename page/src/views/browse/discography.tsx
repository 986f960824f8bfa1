// An artist's releases by group: a chip per group that has any, and the
// chosen group's releases as cards that open the release.

import { Cover } from "../../components/cover";
import type { BrowsePage } from "../../state/browse/browse_page";
import { webPlayerLink } from "../../state/browse/spotify_link";
import { uiText } from "../../strings";
import { releaseLine } from "./page_texts";

export function Discography({ state, open }: { state: BrowsePage; open: (text: string) => void }) {
  const groups = state.groups;
  const chosen = groups.find((group) => group.key === state.group);
  if (!chosen) return null;
  return (
    <section class="discography">
      <h2>{uiText("discography")}</h2>
      <div class="chips" role="group" aria-label={uiText("discography")}>
        {groups.map((group) => (
          <button
            type="button"
            key={group.key}
            class="chip"
            aria-pressed={group.key === chosen.key}
            onClick={() => state.chooseGroup(group.key)}
          >
            {group.label}
            <span class="chip-count">{group.releases.length}</span>
          </button>
        ))}
      </div>
      <div class="card-grid">
        {chosen.releases.map((release) => (
          <button type="button" key={release.id} class="card" onClick={() => open(webPlayerLink("album", release.id))}>
            <Cover src={release.cover} class="card-image" lazy />
            <span class="card-name">{release.name}</span>
            <span class="card-line">{releaseLine(release)}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
