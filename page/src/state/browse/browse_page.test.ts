import { describe, expect, it } from "vitest";
import type { CataloguePage, ListSlice, PlacedTrack, Placement, Release, Track } from "../../api/records";
import { BrowsePage, type BrowseCatalogue } from "./browse_page";
import { Selection } from "./selection";

const track = (n: number, extra: Partial<Track> = {}): Track => ({
  id: `t${n}`,
  title: `Song ${n}`,
  artists: [{ name: "Ada" }],
  ...extra,
});
const tracks = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => track(from + i));

function slice<T>(all: T[], offset: number, total = all.length, size = 100): ListSlice<T> {
  const items = all.slice(offset, offset + size);
  const next = offset + items.length < total && items.length > 0 ? offset + items.length : null;
  return { items, next, total };
}

const release = (id: string, type?: string): Release => ({ id, name: `Release ${id}`, type });

// A catalogue serving generated lists, counting what it was asked.
class FakeCatalogue implements BrowseCatalogue {
  calls: string[] = [];
  albumList = tracks(1, 250);
  releaseSlices: Array<ListSlice<Release> | Error> = [];
  names: Record<string, string> | Error = {};
  placed: PlacedTrack[] | Error = [];
  failAt: number | null = null;
  private waiting: Array<() => void> = [];
  hold = false;

  private async answer<T>(call: string, value: () => T): Promise<T> {
    this.calls.push(call);
    if (this.hold) await new Promise<void>((resolve) => this.waiting.push(resolve));
    return value();
  }

  release(): void {
    const waiting = this.waiting;
    this.waiting = [];
    waiting.forEach((resolve) => resolve());
  }

  albumTracks(id: string, offset: number) {
    return this.answer(`album ${id} ${offset}`, () => {
      if (offset === this.failAt) throw new Error("Spotify answered HTTP 500");
      return slice(this.albumList, offset);
    });
  }
  playlistTracks(id: string, offset: number) {
    return this.answer(`playlist ${id} ${offset}`, () => slice(tracks(1, 130), offset));
  }
  artistReleases(id: string, offset: number) {
    return this.answer(`releases ${id} ${offset}`, () => {
      const next = this.releaseSlices.shift();
      if (!next || next instanceof Error) throw next ?? new Error("no more");
      return next;
    });
  }
  albumNames(ids: string[]) {
    return this.answer(`names ${ids.join(",")}`, () => {
      if (this.names instanceof Error) throw this.names;
      return this.names;
    });
  }
  gatherDiscography(id: string, name: string) {
    return this.answer(`gather ${id} ${name}`, () => {
      if (this.placed instanceof Error) throw this.placed;
      return this.placed;
    });
  }
}

interface Download {
  ids: string[];
  placement?: Placement[];
}

function open(page: CataloguePage, catalogue = new FakeCatalogue()) {
  const downloads: Download[] = [];
  const reports: string[] = [];
  const state = new BrowsePage(page, catalogue, {
    download: async (_page, chosen, placement) => {
      downloads.push({ ids: chosen.map((t) => t.id), placement });
    },
    report: (message) => reports.push(message),
  });
  return { state, catalogue, downloads, reports };
}

const albumPage = (): CataloguePage => ({
  kind: "album",
  key: "album:AL",
  id: "AL",
  title: "Long Album",
  subtitle: "Ada Lane",
  image: "cover.jpg",
  year: 2019,
  total: 250,
  tracks: tracks(1, 100).map((t) => ({ ...t, album: "Long Album", albumId: "AL" })),
  nextOffset: 100,
});

const settle = () => new Promise((resolve) => setTimeout(resolve));

describe("an album longer than one slice", () => {
  it("loads one slice at a time and stops at the end", async () => {
    const { state, catalogue } = open(albumPage());
    expect([state.loaded.length, state.nextOffset]).toEqual([100, 100]);
    await state.loadMore();
    expect([state.loaded.length, state.nextOffset]).toEqual([200, 200]);
    await state.loadMore();
    await state.loadMore();
    expect([state.loaded.length, state.nextOffset]).toEqual([250, null]);
    expect(catalogue.calls).toEqual(["album AL 100", "album AL 200"]);
  });

  it("lays the album under the tracks of further slices, their own fields first", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.albumList[100] = track(101, { cover: "own.jpg", year: undefined });
    const { state } = open(albumPage(), catalogue);
    await state.loadMore();
    expect(state.loaded[100]).toMatchObject({
      album: "Long Album",
      albumId: "AL",
      albumArtist: "Ada Lane",
      cover: "own.jpg",
      year: 2019,
      tracksCount: 250,
    });
  });

  it("adds only tracks it does not hold yet", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.albumList[100] = track(5);
    const { state } = open(albumPage(), catalogue);
    await state.loadMore();
    expect(state.loaded.length).toBe(199);
    expect(state.loaded.filter((t) => t.id === "t5").length).toBe(1);
  });

  it("with nothing ticked, Download all loads the rest and queues every track numbered by position", async () => {
    const { state, catalogue, downloads } = open(albumPage());
    await state.downloadAll();
    expect(catalogue.calls).toEqual(["album AL 100", "album AL 200"]);
    expect(state.nextOffset).toBeNull();
    expect(downloads).toHaveLength(1);
    expect(downloads[0].ids).toEqual(tracks(1, 250).map((t) => t.id));
    expect(downloads[0].placement).toEqual(tracks(1, 250).map((_, i) => ({ order: i, number: i + 1 })));
  });

  it("with rows ticked, Download queues only those, by their list positions, fetching nothing", async () => {
    const { state, catalogue, downloads } = open(albumPage());
    const rows = state.shownTracks;
    state.select(Selection.empty.click(rows, 41, false).click(rows, 2, false).click(rows, 9, false));
    await state.downloadAll();
    expect(catalogue.calls).toEqual([]);
    expect(downloads).toEqual([
      {
        ids: ["t3", "t10", "t42"],
        placement: [
          { order: 2, number: 3 },
          { order: 9, number: 10 },
          { order: 41, number: 42 },
        ],
      },
    ]);
    expect(state.selection.size).toBe(0);
  });

  it("reports a slice that failed, keeps what it had and downloads nothing", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.failAt = 200;
    const { state, downloads, reports } = open(albumPage(), catalogue);
    await state.downloadAll();
    expect(reports).toEqual(["Spotify answered HTTP 500"]);
    expect(downloads).toEqual([]);
    expect([state.loaded.length, state.nextOffset, state.busy]).toEqual([200, 200, false]);
  });

  it("runs one fetch or download at a time", async () => {
    const { state, catalogue } = open(albumPage());
    catalogue.hold = true;
    const first = state.loadMore();
    expect(state.busy).toBe(true);
    void state.loadMore();
    void state.downloadAll();
    catalogue.release();
    await first;
    expect(catalogue.calls).toEqual(["album AL 100"]);
    expect(state.busy).toBe(false);
  });

  it("ends a list whose next offset does not move on", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.albumTracks = async (_id, offset) => ({ items: [track(900 + offset)], next: offset, total: 999 });
    const { state, downloads } = open(albumPage(), catalogue);
    await state.downloadAll();
    expect(state.nextOffset).toBeNull();
    expect(downloads[0].ids.length).toBe(101);
  });

  it("downloads one row against the whole list", async () => {
    const { state, downloads } = open(albumPage());
    await state.downloadTrack(state.loaded[57]);
    expect(downloads).toEqual([{ ids: ["t58"], placement: [{ order: 57, number: 58 }] }]);
  });
});

describe("a playlist", () => {
  it("loads further slices from the playlist, as they come", async () => {
    const page: CataloguePage = { kind: "playlist", key: "playlist:PL", id: "PL", title: "Mix", total: 130, tracks: tracks(1, 100), nextOffset: 100 };
    const { state, catalogue } = open(page);
    await state.loadMore();
    expect(catalogue.calls).toEqual(["playlist PL 100"]);
    expect(state.loaded[100]).toEqual(track(101));
    expect(state.nextOffset).toBeNull();
  });
});

describe("a podcast", () => {
  const podcast = (requested?: string): CataloguePage => ({
    kind: "podcast",
    key: "podcast:77",
    title: "Night Talk",
    total: 120,
    tracks: tracks(1, 120),
    nextOffset: undefined,
    requested,
  });

  it("starts with the requested episode ticked", () => {
    expect([...open(podcast("t1")).state.selection.ids]).toEqual(["t1"]);
    expect(open(podcast()).state.selection.size).toBe(0);
  });

  it("shows fifty episodes at a time but downloads every one", async () => {
    const { state, downloads } = open(podcast());
    expect([state.shownTracks.length, state.moreEpisodes]).toEqual([50, true]);
    state.showMoreEpisodes();
    state.showMoreEpisodes();
    expect([state.shownTracks.length, state.moreEpisodes]).toEqual([120, false]);
    const fresh = open(podcast());
    await fresh.state.downloadAll();
    expect(fresh.downloads[0].ids).toHaveLength(120);
    expect(downloads).toEqual([]);
  });
});

describe("an artist", () => {
  const artist = (topTracks = tracks(1, 8)): CataloguePage => ({
    kind: "artist",
    key: "artist:AR",
    id: "AR",
    title: "Ada Lane",
    topTracks,
  });

  it("shows five top tracks until unfolded and downloads every one", async () => {
    const { state, downloads } = open(artist());
    expect([state.shownTracks.length, state.canFold, state.nextOffset]).toEqual([5, true, null]);
    state.toggleExpanded();
    expect(state.shownTracks.length).toBe(8);
    state.toggleExpanded();
    await state.downloadAll();
    expect(downloads[0].ids).toEqual(tracks(1, 8).map((t) => t.id));
    expect(open(artist(tracks(1, 5))).state.canFold).toBe(false);
  });

  it("hands the table the same shown list until the list or the fold changes", () => {
    const { state } = open(artist());
    const folded = state.shownTracks;
    expect(state.shownTracks).toBe(folded);
    state.toggleExpanded();
    expect(state.shownTracks).toBe(state.loaded);
    state.toggleExpanded();
    expect(state.shownTracks).toEqual(folded);
  });

  it("loads every release slice behind the view, skipping repeats, and groups them", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.releaseSlices = [
      { items: [release("r1", "SINGLE"), release("r2", "EP")], next: 2, total: 5 },
      { items: [release("r2", "EP"), release("r3"), release("r4", "COMPILATION"), release("r5", "PODCAST")], next: null, total: 5 },
    ];
    const { state } = open(artist(), catalogue);
    state.start();
    await settle();
    expect(catalogue.calls.filter((c) => c.startsWith("releases"))).toEqual(["releases AR 0", "releases AR 2"]);
    expect(state.releases.map((r) => r.id)).toEqual(["r1", "r2", "r3", "r4", "r5"]);
    expect(state.groups.map((g) => [g.key, g.label, g.releases.map((r) => r.id)])).toEqual([
      ["albums", "Albums", ["r3"]],
      ["singles", "Singles and EPs", ["r1", "r2"]],
      ["compilations", "Compilations", ["r4"]],
    ]);
    expect(state.group).toBe("albums");
    state.chooseGroup("compilations");
    expect(state.group).toBe("compilations");
  });

  it("stops loading releases once the view has gone", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.hold = true;
    catalogue.releaseSlices = [
      { items: [release("r1")], next: 1, total: 2 },
      { items: [release("r2")], next: null, total: 2 },
    ];
    const { state } = open(artist(), catalogue);
    state.start();
    state.dispose();
    catalogue.release();
    await settle();
    expect(catalogue.calls.filter((c) => c.startsWith("releases"))).toEqual(["releases AR 0"]);
    expect(state.releases).toEqual([]);
  });

  it("keeps the releases that arrived before a failure, saying nothing", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.releaseSlices = [{ items: [release("r1")], next: 1, total: 2 }, new Error("HTTP 500")];
    const { state, reports } = open(artist(), catalogue);
    state.start();
    await settle();
    expect([state.releases.map((r) => r.id), reports]).toEqual([["r1"], []]);
  });

  it("asks album names only for top tracks that lack one, and lets releases name albums too", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.names = { A1: "Found One" };
    catalogue.releaseSlices = [{ items: [{ ...release("A2"), name: "Second Album" }], next: null, total: 1 }];
    const top = [
      track(1, { albumId: "A1" }),
      track(2, { albumId: "A2" }),
      track(3, { albumId: "A1" }),
      track(4, { albumId: "A3", album: "Named" }),
      track(5),
    ];
    const { state } = open(artist(top), catalogue);
    state.start();
    await settle();
    expect(catalogue.calls.filter((c) => c.startsWith("names"))).toEqual(["names A1,A2"]);
    expect(state.albumNames).toEqual({ A1: "Found One", A2: "Second Album" });
  });

  it("gathers the discography and queues it with its placements, beside any other work", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.placed = [
      { track: track(20), placement: { order: 1000, number: 1, subfolder: "First" } },
      { track: track(21), placement: { order: 1001, number: 3, subfolder: "Second" } },
    ];
    catalogue.hold = true;
    const { state, downloads } = open(artist(), catalogue);
    const gathering = state.downloadDiscography();
    expect([state.gathering, state.busy]).toEqual([true, false]);
    const downloading = state.downloadAll();
    catalogue.release();
    await Promise.all([gathering, downloading]);
    expect(catalogue.calls).toEqual(["gather AR Ada Lane"]);
    expect(downloads).toContainEqual({
      ids: ["t20", "t21"],
      placement: [
        { order: 1000, number: 1, subfolder: "First" },
        { order: 1001, number: 3, subfolder: "Second" },
      ],
    });
    expect(downloads).toHaveLength(2);
    expect(state.gathering).toBe(false);
  });

  it("reports a discography that could not be gathered", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.placed = new Error("Couldn’t read the artist’s releases");
    const { state, downloads, reports } = open(artist(), catalogue);
    await state.downloadDiscography();
    expect([downloads, reports, state.gathering]).toEqual([[], ["Couldn’t read the artist’s releases"], false]);
  });
});

describe("a page that cannot grow", () => {
  it("treats a next offset on another kind as the end", async () => {
    const page: CataloguePage = { kind: "track", key: "track:T", id: "T", title: "One", total: 1, tracks: [track(1)], nextOffset: 1 };
    const { state, catalogue } = open(page);
    await state.loadMore();
    expect([catalogue.calls, state.nextOffset, state.loaded.length]).toEqual([[], null, 1]);
  });

  it("says the connection failed when an error carries no message", async () => {
    const catalogue = new FakeCatalogue();
    catalogue.albumTracks = async () => {
      throw new Error("");
    };
    const { state, reports } = open(albumPage(), catalogue);
    await state.loadMore();
    expect(reports).toEqual(["Couldn’t reach Spotify. Check your connection."]);
  });
});
