// The catalogue's records as the browse views read them: only the fields they
// show or hand on. Optional fields may be missing or null alike.

export interface ArtistRef {
  name: string;
  id?: string | null;
}

export interface Track {
  id: string;
  title: string;
  artists: ArtistRef[];
  album?: string | null;
  albumId?: string | null;
  albumArtist?: string | null;
  durationMs?: number | null;
  cover?: string | null;
  thumbnail?: string | null;
  tracksCount?: number | null;
  explicit?: boolean | null;
  year?: number | null;
  playcount?: number | null;
  [field: string]: unknown;
}

export interface Release {
  id: string;
  name: string;
  type?: string | null;
  cover?: string | null;
  year?: number | null;
}

export interface SearchArtist {
  id: string;
  name: string;
  image?: string | null;
}

export interface SearchAlbum {
  id: string;
  name: string;
  subtitle?: string | null;
  image?: string | null;
}

export interface CataloguePage {
  kind: string;
  key: string;
  id?: string | null;
  title: string;
  subtitle?: string | null;
  image?: string | null;
  color?: string | null;
  year?: number | null;
  total?: number | null;
  tracks?: Track[] | null;
  nextOffset?: number | null;
  verified?: boolean | null;
  avatar?: string | null;
  monthlyListeners?: number | null;
  topTracks?: Track[] | null;
  author?: string | null;
  requested?: string | null;
  query?: string | null;
  artists?: SearchArtist[] | null;
  albums?: SearchAlbum[] | null;
  [field: string]: unknown;
}

export interface ListSlice<T> {
  items: T[];
  next: number | null;
  total: number;
}

export interface Placement {
  order: number;
  number: number;
  subfolder?: string | null;
}

export interface PlacedTrack {
  track: Track;
  placement: Placement;
}
