// What a search page shows: the first artist as the top result, the songs,
// and cards for the first artists (when there is more than the top one) and
// albums.

import type { CataloguePage, SearchAlbum, SearchArtist, Track } from "../../api/records";

const cardsShown = 12;

export interface SearchSections {
  top: SearchArtist | null;
  songs: readonly Track[];
  artists: readonly SearchArtist[];
  albums: readonly SearchAlbum[];
}

export function searchSections(page: CataloguePage): SearchSections {
  const artists = page.artists ?? [];
  return {
    top: artists[0] ?? null,
    songs: page.tracks ?? [],
    artists: artists.length > 1 ? artists.slice(0, cardsShown) : [],
    albums: (page.albums ?? []).slice(0, cardsShown),
  };
}
