// Generated from the core's declarations in src/core/app/page_records.cpp by
// `make page-api`; do not edit. A core test fails while the two differ.
//
// The records the core hands to the page, with the JSON field names of
// queue.json and the catalogue. Optional fields are left out when the core
// has no value for them.

export interface ArtistRef {
  name: string;
  id?: string;
}

// A podcast episode's own audio file.
export interface DirectFile {
  url: string;
  fileName: string;
}

export interface Track {
  id: string;
  title: string;
  artists: ArtistRef[];
  album?: string;
  albumId?: string;
  albumArtist?: string;
  durationMs?: number;
  cover?: string;
  thumbnail?: string;
  trackNumber?: number;
  discNumber?: number;
  tracksCount?: number;
  explicit?: boolean;
  date?: string;
  year?: number;
  isrc?: string;
  preview?: string;
  playcount?: number;
  direct?: DirectFile;
}

export interface SearchArtist {
  id: string;
  name: string;
  image?: string;
}

export interface SearchAlbum {
  id: string;
  name: string;
  // "Artist, Other · 2020", either part may be missing
  subtitle: string;
  image?: string;
}

export type PageKind = "album" | "playlist" | "artist" | "track" | "podcast" | "search";

// What opening a link or running a search yields; which fields are there
// depends on `kind`.
export interface CataloguePage {
  kind: PageKind;
  key: string;
  id?: string;
  title: string;
  subtitle?: string;
  image?: string;
  color?: string;
  year?: number;
  total?: number;
  // every kind but "artist"
  tracks?: Track[];
  nextOffset?: number;
  // artist
  verified?: boolean;
  avatar?: string;
  monthlyListeners?: number;
  topTracks?: Track[];
  // podcast
  author?: string;
  requested?: string;
  // search
  query?: string;
  artists?: SearchArtist[];
  albums?: SearchAlbum[];
}

// One entry of an artist's discography.
export interface Release {
  id: string;
  name: string;
  // "ALBUM", "SINGLE", "EP", "COMPILATION"
  type?: string;
  cover?: string;
  year?: number;
  totalTracks?: number;
}

// One slice of a paged list.
export interface ListSlice<T> {
  items: T[];
  next: number | null;
  total: number;
}

// Where one downloaded track goes within its batch.
export interface Placement {
  order: number;
  number: number;
  subfolder?: string;
}

export interface PlacedTrack {
  track: Track;
  placement: Placement;
}

// A video the finder looked at; offered for a manual pick.
export interface SourceCandidate {
  url: string;
  title: string;
  // whole seconds
  duration: number | null;
  artists: string[];
  album: string | null;
  views: number | null;
  // "ytmusic" or "youtube"
  provider: string;
  rank: number;
}

export type ItemState = "queued" | "matching" | "downloading" | "encoding" | "done" | "skipped" | "failed" | "cancelled";

export type AudioFormat = "mp3" | "m4a" | "flac" | "wav";

export interface Batch {
  id: string;
  source?: string;
  title: string;
  cover: string | null;
  createdAt: number;
  done: boolean;
  folder: string;
  cancelled?: boolean;
  // Checked against its source at start and every six hours.
  keepInSync?: boolean;
  // The last check: when, how many tracks it brought, why it failed.
  checkedAt?: number;
  newCount?: number;
  checkError?: string;
}

export interface QueueItem {
  key: string;
  batchId: string;
  track: Track;
  index: number;
  number?: number;
  subfolder?: string;
  format: string;
  state: ItemState;
  progress: number;
  speed?: string;
  path?: string;
  attempts: number;
  sourceUrl?: string;
  matchedBy?: string;
  // How sure the finder was of its pick, 0 to 1; none for a source given,
  // picked or played.
  matchConfidence?: number;
  error?: string;
  failureClass?: string;
  candidates?: SourceCandidate[];
  replaces?: string;
  // What the fetched file held before conversion: FFmpeg's codec name,
  // bits per second and Hz.
  sourceCodec?: string;
  sourceBitrate?: number;
  sourceRate?: number;
  // The source no longer lists the track; its file is kept.
  removed?: boolean;
}

export interface EnqueueCounts {
  queued: number;
  skipped: number;
}

// YouTube's hold on the queue's downloads: why, and when it ends (ms since
// the epoch; null: when the user resumes).
export interface QueuePause {
  reason: "rate_limited" | "bot_block";
  until: number | null;
}

// What one check of a batch's source found.
export interface SyncReport {
  batchId: string;
  title: string;
  added: number;
  removed: number;
  error?: string;
}

// The download queue as the page follows it; lists in the queue's order,
// the library maps a track id to its saved file.
export interface QueueState {
  batches: Batch[];
  items: QueueItem[];
  library: Record<string, string>;
  pause?: QueuePause | null;
}

// What changed from version `base` to `version`: records changed or added,
// ids and keys removed, library entries set (a path) or gone (null).
export interface QueueDelta {
  version: number;
  base: number;
  batches: Batch[];
  items: QueueItem[];
  removedBatches: string[];
  removedItems: string[];
  library: Record<string, string | null>;
  // Present only when the hold began, moved or ended.
  pause?: QueuePause | null;
}

// A whole record with the version of the store that holds it.
export interface Versioned<T> {
  version: number;
  value: T;
}

// Keys the file holds beyond these stay in the record.
export interface Settings {
  downloadDir: string;
  lyrics: boolean;
  concurrency: number;
  theme: "system" | "light" | "dark";
  sidebar: boolean;
  format: AudioFormat;
  playlistFiles: boolean;
  // A browser the engine takes cookies from, or "none"; any other value means none.
  cookiesFrom?: string;
  // What happens to the files of tracks a source no longer lists.
  removedTracks?: "keep" | "move";
  [key: string]: unknown;
}

// The script runtime the engine needs (qjs), provided like the engine.
export interface RuntimeState {
  qjs: string | null;
  // null for the one shipped beside the app
  version: string | null;
  installing: boolean;
  progress: number;
  received: number;
  total: number;
  error: string | null;
}

export interface EngineState {
  ytdlp: string | null;
  version: string | null;
  installing: boolean;
  progress: number;
  received: number;
  total: number;
  error: string | null;
  runtime: RuntimeState;
}

// An address the audio element can play; `local` for a file on this
// computer served by the bridge.
export interface PlaySource {
  url: string;
  local: boolean;
}

export interface LyricLine {
  // seconds
  time: number;
  text: string;
}

export interface TrackLyrics {
  lines: LyricLine[] | null;
  plain: string | null;
}

export interface Notice {
  message: string;
}

// A newer version of the app that the maker offers.
export interface UpdateFound {
  version: string;
  current: string;
  notes: string;
}

// The self-test request that SONDREL_SELFTEST names.
export interface SelfTestRequest {
  decode?: string[];
  encode?: { source: string; dest: string };
  run?: string;
  out: string;
}

// A file's audio as the decoder gives it, two channels at 44,100 Hz at most.
export interface DecodedAudio {
  seconds: number;
  channels: number;
  rate: number;
}

export interface TagFields {
  title?: string;
  artist?: string;
  album?: string;
  albumArtist?: string;
  track?: string;
  disc?: string;
  year?: string;
}

export interface EncodedFile {
  ext: AudioFormat;
  bytes: number;
}

// One request with no retries: its status, the time to its head and to its
// body read as text, and the text's length.
export interface FetchProbe {
  status: number;
  headersMs: number;
  bodyMs: number;
  bytes: number;
}

// The finder's pick: the video and the strategy that found it.
export interface SourceFound {
  ok: true;
  url: string;
  matchedBy: string;
  candidate: SourceCandidate | null;
  confidence: number | null;
}

// Why the finder picked none, and what it looked at.
export interface SourceMissing {
  ok: false;
  failureClass: string;
  message: string;
  candidates: SourceCandidate[];
}

// The finder's answer.
export type SourceMatch = SourceFound | SourceMissing;
