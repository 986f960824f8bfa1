// Every text the views show, by key. Views name a key and pass the values of
// its {placeholders}; no view spells a text of its own.

export const texts = {
  // The search box and opening links
  placeholder: "Paste a Spotify or Apple Music link, or search",
  unsupported: "That link isn’t supported",
  network: "Couldn’t reach Spotify. Check your connection.",

  // Browse views
  verified: "Verified Artist",
  artist: "Artist",
  album: "Album",
  single: "Single",
  compilation: "Compilation",
  playlist: "Playlist",
  song: "Song",
  podcast: "Podcast",
  listeners: "{n} monthly listeners",
  tracks: "{n} tracks",
  tracksOf: "{n} of {total} tracks",
  episodes: "{n} episodes",
  popular: "Popular",
  tracksHeading: "Tracks",
  episodesHeading: "Episodes",
  seeAll: "See All",
  showLess: "Show Less",
  discography: "Discography",
  singlesEps: "Singles and EPs",
  compilations: "Compilations",
  songs: "Songs",
  artists: "Artists",
  albums: "Albums",
  topResult: "Top result",
  colTitle: "Title",
  colPlaying: "Playing",
  colTime: "Time",
  colAlbum: "Album",
  download: "Download",
  downloadAll: "Download all",
  downloadN: "Download {n}",
  downloadDiscography: "Download all releases",
  gathering: "Gathering releases…",
  tickToDownload: "Tick the songs to download",
  selectedN: "{n} selected",
  clearSelection: "Clear",
  more: "Load more",

  // Download states and item actions
  "state.queued": "Waiting",
  "state.matching": "Finding",
  "state.downloading": "Downloading",
  "state.encoding": "Encoding",
  "state.done": "Done",
  "state.skipped": "Have it",
  "state.failed": "Failed",
  "state.cancelled": "Cancelled",
  madeFrom: "{source} → {made}",
  sourceBitrate: "{codec} {kbps} kbps",
  sourceRate: "{khz} kHz",
  "codec.aac": "AAC",
  "codec.opus": "Opus",
  "codec.mp3": "MP3",
  "codec.vorbis": "Vorbis",
  "codec.flac": "FLAC",
  "made.mp3": "MP3 320",
  "made.m4a": "M4A",
  "made.flac": "FLAC",
  "made.wav": "WAV",
  failedShort: "Failed",
  pick: "Choose a source",
  retry: "Retry",
  retryFailed: "Retry failed",
  cancel: "Cancel",
  queued: "Added {n} to downloads",
  alreadyAll: "Already downloaded",
  again: "Download again",

  // The history list and the batch page
  history: "Downloads",
  searchKind: "Search",
  spotify: "Spotify",
  apple: "Apple Music",
  historyEmpty: "Your downloads will show up here.",
  downloading: "Downloading",
  downloadingOf: "Downloading {done} of {total}",
  doneOf: "{done} of {total} downloaded",
  songCount: "1 song",
  songsCount: "{n} songs",
  failedCount: "{n} failed",
  cancelledCount: "{n} cancelled",
  skippedCount: "{n} already here",
  cancelled: "Cancelled",
  colStatus: "Status",
  moreActions: "More",
  removeHistory: "Remove from history",
  clearFinished: "Clear finished downloads",
  showInExplorer: "Show in Explorer",
  showInFinder: "Show in Finder",
  fileGone: "That file isn’t there any more.",
  revealFailed: "Couldn’t open the folder: {message}",

  // The player
  play: "Play",
  pause: "Pause",
  next: "Next",
  previous: "Previous",
  mute: "Mute",
  nowPlaying: "Now playing",
  close: "Close",
  fullScreen: "Full screen",
  exitFullScreen: "Exit full screen",
  lyricsButton: "Lyrics",
  findingLyrics: "Finding lyrics…",
  noLyrics: "No lyrics for this song",
  lyricsPreview: "Lyrics scroll with the full song; this is a 30-second preview.",
  fetchingAudio: "Getting the audio…",
  previewOnly: "30-second preview",

  // The settings drawer and the shell controls
  settings: "Settings",
  hideSidebar: "Hide sidebar",
  showSidebar: "Show sidebar",
  saveTo: "Save to",
  change: "Change",
  format: "Format",
  formatMp3: "MP3 · 320 kbps",
  formatM4a: "M4A · AAC as streamed, not re-encoded",
  formatFlac: "FLAC · 16-bit",
  formatWav: "WAV · 16-bit",
  concurrency: "Downloads at once",
  lyrics: "Synced lyrics (.lrc)",
  playlistFiles: "Playlist file (.m3u8)",
  theme: "Theme",
  system: "System",
  light: "Light",
  dark: "Dark",
  updateEngine: "Update engine",
  about: "About",
  noticesFailed: "Couldn’t read the notices: {message}",

  // The download engine
  preparing: "Getting the download engine ready… {p}%",
  engineFailed: "Couldn’t fetch the download engine: {message}",
  setupTitle: "Getting Sondrel ready",
  setupBody: "The first time it opens, Sondrel downloads its download engine, yt-dlp. Downloading and playing start as soon as it’s here.",
  setupStarting: "Starting the download…",
  setupProgress: "{got} MB of {total} MB",
  setupFailed: "Couldn’t download the engine: {message}",
  tryAgain: "Try again",
  // The script runtime fetched beside the engine
  setupRuntime: "Script runtime (QuickJS)",

  // Application updates
  updateReady: "Sondrel {version} is ready",
  updateDownloading: "Downloading {version}…",
  checkUpdates: "Check for updates",
  checkingUpdates: "Checking…",
  upToDate: "Up to date",
  updateFailed: "Couldn’t check — try again later",
  restartToUpdate: "Restart to update",
  restartAfterDownloads: "Restart after downloads finish",
  updating: "Updating…",
} as const;

export type TextKey = keyof typeof texts;
export type TextParams = Record<string, string | number | null | undefined>;

const placeholder = /\{([A-Za-z]\w*)\}/g;

// A placeholder without a value becomes empty, so a half-filled text still
// reads naturally ("Download " rather than "Download {n}").
export function uiText(key: TextKey, params: TextParams = {}): string {
  return texts[key].replace(placeholder, (_, name: string) => {
    const value = Object.hasOwn(params, name) ? params[name] : null;
    return value == null ? "" : String(value);
  });
}
