// The state of one shown catalogue page: the tracks loaded so far, the ticked
// ones, the further slices, the downloads it starts, and for an artist the
// releases and album names loaded behind it. The view only draws this.

import { uiText } from "../../strings";
import type {
  CataloguePage,
  ListSlice,
  PlacedTrack,
  Placement,
  Release,
  Track,
} from "../../api/records";
import { Selection } from "./selection";
import { Versioned } from "../../changes/versioned";

export interface BrowseCatalogue {
  albumTracks(albumId: string, offset: number): Promise<ListSlice<Track>>;
  playlistTracks(playlistId: string, offset: number): Promise<ListSlice<Track>>;
  artistReleases(artistId: string, offset: number): Promise<ListSlice<Release>>;
  albumNames(albumIds: string[]): Promise<Record<string, string>>;
  gatherDiscography(artistId: string, artistName: string): Promise<PlacedTrack[]>;
}

export interface BrowseActions {
  download(page: CataloguePage, tracks: Track[], placement?: Placement[]): Promise<void>;
  report(message: string): void;
}

export type GroupKey = "albums" | "singles" | "compilations";

export const discographyGroups: ReadonlyArray<{ key: GroupKey; label: "albums" | "singlesEps" | "compilations" }> = [
  { key: "albums", label: "albums" },
  { key: "singles", label: "singlesEps" },
  { key: "compilations", label: "compilations" },
];

export function groupOf(release: Release): GroupKey | null {
  switch (release.type || "ALBUM") {
    case "ALBUM":
      return "albums";
    case "SINGLE":
    case "EP":
      return "singles";
    case "COMPILATION":
      return "compilations";
    default:
      return null;
  }
}

export const topTracksFolded = 5;
export const episodesStep = 50;

export function messageOf(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error ?? "");
  return message || uiText("network");
}

const missing = (value: unknown) => value === undefined || value === null || value === "";

// A track from a further slice of an album carries only its own fields; the
// album's come from the page. What the track says itself wins.
function underAlbum(track: Track, page: CataloguePage): Track {
  const ownOr = <T,>(own: T | undefined, album: T | undefined) =>
    missing(own) && !missing(album) ? album : own;
  return {
    ...track,
    album: ownOr(track.album, page.title),
    albumId: ownOr(track.albumId, page.id),
    albumArtist: ownOr(track.albumArtist, page.subtitle),
    cover: ownOr(track.cover, page.image),
    year: ownOr(track.year, page.year),
    tracksCount: ownOr(track.tracksCount, page.total),
  };
}

export class BrowsePage extends Versioned {
  loaded: readonly Track[];
  nextOffset: number | null;
  selection: Selection;
  expanded: boolean;
  busy = false;
  gathering = false;
  releases: readonly Release[] = [];
  episodesShown = episodesStep;
  private foundNames: Readonly<Record<string, string>> = {};
  private chosenGroup: GroupKey | null = null;
  private shown: { from: readonly Track[]; count: number; tracks: readonly Track[] } | null = null;
  private alive = true;

  constructor(
    readonly page: CataloguePage,
    private readonly catalogue: BrowseCatalogue,
    private readonly actions: BrowseActions,
  ) {
    super();
    const artist = page.kind === "artist";
    this.loaded = (artist ? page.topTracks : page.tracks) ?? [];
    this.nextOffset = artist ? null : (page.nextOffset ?? null);
    this.selection = page.kind === "podcast" && page.requested ? Selection.of([page.requested]) : Selection.empty;
    this.expanded = !artist;
  }

  // Starts what an artist page loads behind the view.
  start(): void {
    if (this.page.kind !== "artist" || !this.page.id) return;
    void this.loadAlbumNames();
    void this.loadReleases(this.page.id);
  }

  // The view has gone: what is still loading for it is dropped.
  dispose(): void {
    this.alive = false;
  }

  // The same list for as long as what it is cut from stays, so that the
  // table can tell when its tracks really changed.
  get shownTracks(): readonly Track[] {
    const count =
      this.page.kind === "artist" && !this.expanded
        ? topTracksFolded
        : this.page.kind === "podcast"
          ? this.episodesShown
          : this.loaded.length;
    if (count >= this.loaded.length) return this.loaded;
    if (this.shown?.from !== this.loaded || this.shown.count !== count)
      this.shown = { from: this.loaded, count, tracks: this.loaded.slice(0, count) };
    return this.shown.tracks;
  }

  get canFold(): boolean {
    return this.page.kind === "artist" && this.loaded.length > topTracksFolded;
  }

  get moreEpisodes(): boolean {
    return this.page.kind === "podcast" && this.loaded.length > this.episodesShown;
  }

  // Names for the album column: those found for the top tracks, and every
  // release's own.
  get albumNames(): Readonly<Record<string, string>> {
    if (this.releases.length === 0) return this.foundNames;
    const names: Record<string, string> = { ...this.foundNames };
    for (const release of this.releases) names[release.id] = release.name;
    return names;
  }

  get groups(): Array<{ key: GroupKey; label: string; releases: Release[] }> {
    return discographyGroups
      .map(({ key, label }) => ({
        key,
        label: uiText(label),
        releases: this.releases.filter((release) => groupOf(release) === key),
      }))
      .filter((group) => group.releases.length > 0);
  }

  get group(): GroupKey | null {
    const groups = this.groups;
    return groups.find((group) => group.key === this.chosenGroup)?.key ?? groups[0]?.key ?? null;
  }

  select(selection: Selection): void {
    this.selection = selection;
    this.publish();
  }

  clearSelection(): void {
    this.select(Selection.empty);
  }

  toggleExpanded(): void {
    this.expanded = !this.expanded;
    this.publish();
  }

  showMoreEpisodes(): void {
    this.episodesShown += episodesStep;
    this.publish();
  }

  chooseGroup(key: GroupKey): void {
    this.chosenGroup = key;
    this.publish();
  }

  // Each track's place is its position in the whole loaded list.
  placementsFor(tracks: readonly Track[]): Placement[] {
    const positions = new Map<string, number>();
    this.loaded.forEach((track, at) => {
      if (!positions.has(track.id)) positions.set(track.id, at);
    });
    return tracks.map((track) => {
      const at = positions.get(track.id) ?? 0;
      return { order: at, number: at + 1 };
    });
  }

  async loadMore(): Promise<void> {
    if (this.busy || this.nextOffset === null) return;
    await this.whileBusy(async () => {
      await this.fetchNext();
    });
  }

  // With nothing ticked, every remaining slice is fetched first, so that the
  // whole list goes to the queue, not only what has been shown.
  async downloadAll(): Promise<void> {
    if (this.busy || this.loaded.length === 0) return;
    await this.whileBusy(async () => {
      const selection = this.selection;
      if (selection.size === 0) while (await this.fetchNext());
      const chosen = selection.size > 0 ? selection.chosen(this.loaded) : [...this.loaded];
      await this.actions.download(this.page, chosen, this.placementsFor(chosen));
      this.selection = Selection.empty;
    });
  }

  downloadTrack(track: Track): Promise<void> {
    return this.actions.download(this.page, [track], this.placementsFor([track]));
  }

  async downloadDiscography(): Promise<void> {
    const id = this.page.id;
    if (this.gathering || !id) return;
    this.gathering = true;
    this.publish();
    try {
      const placed = await this.catalogue.gatherDiscography(id, this.page.title);
      await this.actions.download(
        this.page,
        placed.map((entry) => entry.track),
        placed.map((entry) => entry.placement),
      );
    } catch (error) {
      this.actions.report(messageOf(error));
    } finally {
      this.gathering = false;
      this.publish();
    }
  }

  private async whileBusy(work: () => Promise<void>): Promise<void> {
    this.busy = true;
    this.publish();
    try {
      await work();
    } catch (error) {
      this.actions.report(messageOf(error));
    } finally {
      this.busy = false;
      this.publish();
    }
  }

  // Appends the slice at the next offset; answers whether another follows.
  private async fetchNext(): Promise<boolean> {
    const offset = this.nextOffset;
    if (offset === null) return false;
    const slice = await this.fetchSlice(offset);
    const known = new Set(this.loaded.map((track) => track.id));
    const fresh: Track[] = [];
    for (const track of slice.items) {
      if (known.has(track.id)) continue;
      known.add(track.id);
      fresh.push(this.page.kind === "album" ? underAlbum(track, this.page) : track);
    }
    this.loaded = [...this.loaded, ...fresh];
    // A next offset that does not move on would never end the list.
    this.nextOffset = slice.next !== null && slice.next > offset ? slice.next : null;
    this.publish();
    return this.nextOffset !== null;
  }

  private fetchSlice(offset: number): Promise<ListSlice<Track>> {
    const id = this.page.id;
    if (id && this.page.kind === "album") return this.catalogue.albumTracks(id, offset);
    if (id && this.page.kind === "playlist") return this.catalogue.playlistTracks(id, offset);
    return Promise.resolve({ items: [], next: null, total: this.loaded.length });
  }

  private async loadAlbumNames(): Promise<void> {
    const ids = [
      ...new Set(this.loaded.filter((track) => track.albumId && !track.album).map((track) => track.albumId!)),
    ];
    if (ids.length === 0) return;
    try {
      const names = await this.catalogue.albumNames(ids);
      if (!this.alive) return;
      this.foundNames = names;
      this.publish();
    } catch {
      // The album column then stays empty for those tracks.
    }
  }

  private async loadReleases(artistId: string): Promise<void> {
    let offset: number | null = 0;
    try {
      while (offset !== null) {
        const slice: ListSlice<Release> = await this.catalogue.artistReleases(artistId, offset);
        if (!this.alive) return;
        const known = new Set(this.releases.map((release) => release.id));
        const fresh = slice.items.filter((release) => !known.has(release.id) && known.add(release.id));
        if (fresh.length > 0) {
          this.releases = [...this.releases, ...fresh];
          this.publish();
        }
        offset = slice.next !== null && slice.next > offset ? slice.next : null;
      }
    } catch {
      // Whatever arrived stays; the discography simply ends there.
    }
  }
}
