// What the browse views reach beyond their page: the catalogue's further
// slices, the download queue as rows follow it, the player, and the shell's
// reveal and settings.

import { invoke } from "../../bridge/client";
import type { TableServices } from "../../components/track_table";
import { revealFile, saveSettings, settings, showInFolderLabel, toast } from "../../shell/app";
import type { BrowseCatalogue } from "../../state/browse_page";
import { messageOf } from "../../state/browse_page";
import { CurrentTrack } from "../../state/current_track";
import type { PlayerTrack } from "../../state/player";
import { QueueIndex, type QueueSource } from "../../state/queue_index";
import { player } from "../../state/the_player";
import type { Track } from "./records";

// The page's copy of the queue, as rows read it.
const queue: QueueSource = {
  latestFor: () => undefined,
  libraryPath: () => undefined,
  librarySize: () => 0,
};

export const queueIndex = new QueueIndex(queue);
const currentTrack = new CurrentTrack(player);

export const catalogue: BrowseCatalogue = {
  albumTracks: (albumId, offset) => invoke("album_tracks", { albumId, offset }),
  playlistTracks: (playlistId, offset) => invoke("playlist_tracks", { playlistId, offset }),
  artistReleases: (artistId, offset) => invoke("artist_releases", { artistId, offset }),
  albumNames: (albumIds) => invoke("album_names", { albumIds }),
  gatherDiscography: (artistId, artistName) => invoke("gather_discography", { artistId, artistName }),
};

export function playTracks(tracks: readonly Track[], start: number): void {
  void player.playTracks([...tracks] as PlayerTrack[], start);
}

export const tableServices: TableServices = {
  statusOf: (trackId) => queueIndex.statusOf(trackId),
  subscribeStatus: (trackId, listener) => queueIndex.subscribeTrack(trackId, listener),
  modeFor: (trackId) => currentTrack.modeFor(trackId),
  subscribeMode: (trackId, listener) => currentTrack.subscribeTrack(trackId, listener),
  retry: (key) => void invoke("retry", { key }).catch((error) => toast(messageOf(error))),
  reveal: (path) => void revealFile(path),
  revealLabel: showInFolderLabel,
  play: playTracks,
  inLibrary: (trackIds) => invoke<string[]>("in_library", { trackIds }),
  subscribeLibrary: (listener) => queueIndex.subscribeLibrary(listener),
};

// The output format the download buttons use, as the settings hold it.
export const formatSetting = {
  store: settings,
  value: () => settings.value?.format,
  choose: (format: string) => void saveSettings({ format }).catch((error) => toast(messageOf(error))),
};
