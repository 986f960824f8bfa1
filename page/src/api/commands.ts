// Generated from the core's declarations in src/core/app/page_api.cpp by
// `make page-api`; do not edit. A core test fails while the two differ.

import type {
  CataloguePage,
  DecodedAudio,
  EncodedFile,
  EngineState,
  EnqueueCounts,
  FetchProbe,
  ListSlice,
  Notice,
  PlacedTrack,
  Placement,
  PlaySource,
  QueueDelta,
  QueueState,
  Release,
  SelfTestRequest,
  Settings,
  SourceCandidate,
  SourceMatch,
  SyncReport,
  TagFields,
  Track,
  TrackLyrics,
  UpdateFound,
  Versioned,
} from "./records";
import { invoke } from "./transport";

// Each command's arguments, answer and the codes its failures may carry.
export interface Commands {
  open_link: {
    args: { text: string };
    answer: CataloguePage;
    code: "unsupported" | "not_found" | "unavailable" | "changed";
  };
  album_tracks: {
    args: { albumId: string; offset: number; limit?: number };
    answer: ListSlice<Track>;
    code: "not_found" | "unavailable" | "changed";
  };
  playlist_tracks: {
    args: { playlistId: string; offset: number; limit?: number };
    answer: ListSlice<Track>;
    code: "not_found" | "unavailable" | "changed";
  };
  artist_releases: {
    args: { artistId: string; offset: number; limit?: number };
    answer: ListSlice<Release>;
    code: "not_found" | "unavailable" | "changed";
  };
  album_names: {
    args: { albumIds: string[] };
    answer: Record<string, string>;
    code: never;
  };
  gather_discography: {
    args: { artistId: string; artistName: string };
    answer: PlacedTrack[];
    code: "not_found" | "unavailable" | "changed";
  };
  enqueue: {
    args: { source?: string | null; title: string; cover?: string | null; tracks: Track[]; placement?: Placement[] | null; sources?: Record<string, string>; force?: boolean; format?: string | null };
    answer: EnqueueCounts;
    code: never;
  };
  retry: {
    args: { key: string; url?: string };
    answer: null;
    code: never;
  };
  pick: {
    args: { key: string; candidate: SourceCandidate };
    answer: null;
    code: never;
  };
  retry_failed: {
    args: { batchId: string };
    answer: null;
    code: never;
  };
  cancel_batch: {
    args: { batchId: string };
    answer: null;
    code: never;
  };
  remove_batch: {
    args: { batchId: string };
    answer: null;
    code: never;
  };
  clear_finished: {
    args: Record<string, never>;
    answer: null;
    code: never;
  };
  resume_queue: {
    args: Record<string, never>;
    answer: null;
    code: never;
  };
  check_batch: {
    args: { batchId: string };
    answer: SyncReport;
    code: never;
  };
  set_keep_in_sync: {
    args: { batchId: string; on: boolean };
    answer: null;
    code: never;
  };
  queue_snapshot: {
    args: { newest?: number };
    answer: Versioned<QueueState>;
    code: never;
  };
  in_library: {
    args: { trackIds: string[]; format?: string };
    answer: string[];
    code: never;
  };
  load_settings: {
    args: Record<string, never>;
    answer: Versioned<Settings>;
    code: never;
  };
  save_settings: {
    args: { patch: Partial<Settings> };
    answer: Versioned<Settings>;
    code: never;
  };
  engine_state: {
    args: Record<string, never>;
    answer: Versioned<EngineState>;
    code: never;
  };
  ensure_engine: {
    args: { force?: boolean };
    answer: string;
    code: never;
  };
  play_source: {
    args: { id: string; path?: string; track?: Track };
    answer: PlaySource;
    code: "refused";
  };
  keep_fetches: {
    args: { trackIds: string[] };
    answer: null;
    code: never;
  };
  preview_url: {
    args: { track: Track };
    answer: string | null;
    code: never;
  };
  lyrics_for: {
    args: { key: string; track?: Track; path?: string };
    answer: TrackLyrics;
    code: "refused";
  };
  clear_play_folder: {
    args: Record<string, never>;
    answer: null;
    code: never;
  };
  reveal_file: {
    args: { path: string };
    answer: "shown" | "gone";
    code: "refused" | "desktop_only";
  };
  reveal_batch: {
    args: { batchId: string; folder?: string };
    answer: "shown" | "gone";
    code: "desktop_only";
  };
  open_folder: {
    args: Record<string, never>;
    answer: null;
    code: "desktop_only";
  };
  open_url: {
    args: { url: string };
    answer: null;
    code: "desktop_only";
  };
  choose_folder: {
    args: { start?: string };
    answer: string | null;
    code: "desktop_only";
  };
  clipboard_text: {
    args: Record<string, never>;
    answer: string;
    code: "desktop_only";
  };
  set_window_theme: {
    args: { theme: "light" | "dark" | "system" };
    answer: null;
    code: "desktop_only";
  };
  window_theme: {
    args: Record<string, never>;
    answer: "light" | "dark";
    code: "desktop_only";
  };
  set_full_screen: {
    args: { on: boolean };
    answer: null;
    code: "desktop_only";
  };
  app_version: {
    args: Record<string, never>;
    answer: string;
    code: never;
  };
  third_party_notices: {
    args: Record<string, never>;
    answer: string;
    code: never;
  };
  update_check: {
    args: Record<string, never>;
    answer: UpdateFound | null;
    code: never;
  };
  update_download: {
    args: Record<string, never>;
    answer: number;
    code: never;
  };
  update_install: {
    args: Record<string, never>;
    answer: null;
    code: never;
  };
  restart: {
    args: Record<string, never>;
    answer: null;
    code: never;
  };
  take_open_text: {
    args: Record<string, never>;
    answer: string | null;
    code: never;
  };
  selftest_request: {
    args: Record<string, never>;
    answer: SelfTestRequest | null;
    code: never;
  };
  selftest_report: {
    args: { report: Record<string, unknown> };
    answer: null;
    code: never;
  };
  decode_file: {
    args: { path: string };
    answer: DecodedAudio;
    code: "refused";
  };
  encode_file: {
    args: { source: string; dest: string; tags: TagFields };
    answer: EncodedFile;
    code: "refused";
  };
  fetch_probe: {
    args: { url: string; headers: Record<string, string> };
    answer: FetchProbe;
    code: "refused";
  };
  find_source: {
    args: { track: Track };
    answer: SourceMatch;
    code: never;
  };
}

// Each event's payload.
export interface Events {
  queue: QueueDelta;
  settings: Versioned<Settings>;
  engine: Versioned<EngineState>;
  notice: Notice;
  "open-text": Record<string, never>;
  resync: Record<string, never>;
}

type Args<K extends keyof Commands> = Commands[K]["args"];
type Answer<K extends keyof Commands> = Promise<Commands[K]["answer"]>;

export function openLink(args: Args<"open_link">): Answer<"open_link"> {
  return invoke("open_link", args);
}

export function albumTracks(args: Args<"album_tracks">): Answer<"album_tracks"> {
  return invoke("album_tracks", args);
}

export function playlistTracks(args: Args<"playlist_tracks">): Answer<"playlist_tracks"> {
  return invoke("playlist_tracks", args);
}

export function artistReleases(args: Args<"artist_releases">): Answer<"artist_releases"> {
  return invoke("artist_releases", args);
}

export function albumNames(args: Args<"album_names">): Answer<"album_names"> {
  return invoke("album_names", args);
}

export function gatherDiscography(args: Args<"gather_discography">): Answer<"gather_discography"> {
  return invoke("gather_discography", args);
}

export function enqueue(args: Args<"enqueue">): Answer<"enqueue"> {
  return invoke("enqueue", args);
}

export function retry(args: Args<"retry">): Answer<"retry"> {
  return invoke("retry", args);
}

export function pick(args: Args<"pick">): Answer<"pick"> {
  return invoke("pick", args);
}

export function retryFailed(args: Args<"retry_failed">): Answer<"retry_failed"> {
  return invoke("retry_failed", args);
}

export function cancelBatch(args: Args<"cancel_batch">): Answer<"cancel_batch"> {
  return invoke("cancel_batch", args);
}

export function removeBatch(args: Args<"remove_batch">): Answer<"remove_batch"> {
  return invoke("remove_batch", args);
}

export function clearFinished(): Answer<"clear_finished"> {
  return invoke("clear_finished", {});
}

export function resumeQueue(): Answer<"resume_queue"> {
  return invoke("resume_queue", {});
}

export function checkBatch(args: Args<"check_batch">): Answer<"check_batch"> {
  return invoke("check_batch", args);
}

export function setKeepInSync(args: Args<"set_keep_in_sync">): Answer<"set_keep_in_sync"> {
  return invoke("set_keep_in_sync", args);
}

export function queueSnapshot(args: Args<"queue_snapshot"> = {}): Answer<"queue_snapshot"> {
  return invoke("queue_snapshot", args);
}

export function inLibrary(args: Args<"in_library">): Answer<"in_library"> {
  return invoke("in_library", args);
}

export function loadSettings(): Answer<"load_settings"> {
  return invoke("load_settings", {});
}

export function saveSettings(args: Args<"save_settings">): Answer<"save_settings"> {
  return invoke("save_settings", args);
}

export function engineState(): Answer<"engine_state"> {
  return invoke("engine_state", {});
}

export function ensureEngine(args: Args<"ensure_engine"> = {}): Answer<"ensure_engine"> {
  return invoke("ensure_engine", args);
}

export function playSource(args: Args<"play_source">): Answer<"play_source"> {
  return invoke("play_source", args);
}

export function keepFetches(args: Args<"keep_fetches">): Answer<"keep_fetches"> {
  return invoke("keep_fetches", args);
}

export function previewUrl(args: Args<"preview_url">): Answer<"preview_url"> {
  return invoke("preview_url", args);
}

export function lyricsFor(args: Args<"lyrics_for">): Answer<"lyrics_for"> {
  return invoke("lyrics_for", args);
}

export function clearPlayFolder(): Answer<"clear_play_folder"> {
  return invoke("clear_play_folder", {});
}

export function revealFile(args: Args<"reveal_file">): Answer<"reveal_file"> {
  return invoke("reveal_file", args);
}

export function revealBatch(args: Args<"reveal_batch">): Answer<"reveal_batch"> {
  return invoke("reveal_batch", args);
}

export function openFolder(): Answer<"open_folder"> {
  return invoke("open_folder", {});
}

export function openUrl(args: Args<"open_url">): Answer<"open_url"> {
  return invoke("open_url", args);
}

export function chooseFolder(args: Args<"choose_folder"> = {}): Answer<"choose_folder"> {
  return invoke("choose_folder", args);
}

export function clipboardText(): Answer<"clipboard_text"> {
  return invoke("clipboard_text", {});
}

export function setWindowTheme(args: Args<"set_window_theme">): Answer<"set_window_theme"> {
  return invoke("set_window_theme", args);
}

export function windowTheme(): Answer<"window_theme"> {
  return invoke("window_theme", {});
}

export function setFullScreen(args: Args<"set_full_screen">): Answer<"set_full_screen"> {
  return invoke("set_full_screen", args);
}

export function appVersion(): Answer<"app_version"> {
  return invoke("app_version", {});
}

export function thirdPartyNotices(): Answer<"third_party_notices"> {
  return invoke("third_party_notices", {});
}

export function updateCheck(): Answer<"update_check"> {
  return invoke("update_check", {});
}

export function updateDownload(): Answer<"update_download"> {
  return invoke("update_download", {});
}

export function updateInstall(): Answer<"update_install"> {
  return invoke("update_install", {});
}

export function restart(): Answer<"restart"> {
  return invoke("restart", {});
}

export function takeOpenText(): Answer<"take_open_text"> {
  return invoke("take_open_text", {});
}

export function selftestRequest(): Answer<"selftest_request"> {
  return invoke("selftest_request", {});
}

export function selftestReport(args: Args<"selftest_report">): Answer<"selftest_report"> {
  return invoke("selftest_report", args);
}

export function decodeFile(args: Args<"decode_file">): Answer<"decode_file"> {
  return invoke("decode_file", args);
}

export function encodeFile(args: Args<"encode_file">): Answer<"encode_file"> {
  return invoke("encode_file", args);
}

export function fetchProbe(args: Args<"fetch_probe">): Answer<"fetch_probe"> {
  return invoke("fetch_probe", args);
}

export function findSource(args: Args<"find_source">): Answer<"find_source"> {
  return invoke("find_source", args);
}
