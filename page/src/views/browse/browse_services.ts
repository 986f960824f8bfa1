// What the browse views reach beyond their page: the catalogue's further
// slices, the download queue as rows follow it, the player, and the shell's
// reveal and settings.

import * as api from "../../api/commands";
import type { AudioFormat, Track } from "../../api/records";
import type { TableServices } from "../../components/track_table";
import { queue, revealFile, saveSettings, settings, showInFolderLabel, toast } from "../../shell/app";
import type { BrowseCatalogue } from "../../state/browse/browse_page";
import { messageOf } from "../../state/browse/browse_page";
import { CurrentTrack } from "../../state/browse/current_track";
import { QueueIndex } from "../../state/browse/queue_index";
import { player } from "../../state/playback/page_player";

// The page's copy of the queue, as rows read it.
export const queueIndex = new QueueIndex({
  latestFor: (trackId) => queue.latestFor(trackId),
  libraryPath: (trackId) => queue.library.get(trackId),
  librarySize: () => queue.library.size,
});
queue.subscribe(() => queueIndex.changed());
const currentTrack = new CurrentTrack(player);

export const catalogue: BrowseCatalogue = {
  albumTracks: (albumId, offset) => api.albumTracks({ albumId, offset }),
  playlistTracks: (playlistId, offset) => api.playlistTracks({ playlistId, offset }),
  artistReleases: (artistId, offset) => api.artistReleases({ artistId, offset }),
  albumNames: (albumIds) => api.albumNames({ albumIds }),
  gatherDiscography: (artistId, artistName) => api.gatherDiscography({ artistId, artistName }),
};

export function playTracks(tracks: readonly Track[], start: number): void {
  void player.playTracks(tracks, start);
}

export const tableServices: TableServices = {
  statusOf: (trackId) => queueIndex.statusOf(trackId),
  subscribeStatus: (trackId, listener) => queueIndex.subscribeTrack(trackId, listener),
  modeFor: (trackId) => currentTrack.modeFor(trackId),
  subscribeMode: (trackId, listener) => currentTrack.subscribeTrack(trackId, listener),
  retry: (key) => void api.retry({ key }).catch((error) => toast(messageOf(error))),
  reveal: (path) => void revealFile(path),
  revealLabel: showInFolderLabel,
  play: playTracks,
  inLibrary: (trackIds) => api.inLibrary({ trackIds }),
  subscribeLibrary: (listener) => queueIndex.subscribeLibrary(listener),
};

// The output format the download buttons use, as the settings hold it.
export const formatSetting = {
  store: settings,
  value: () => settings.value?.format,
  choose: (format: AudioFormat) =>
    void saveSettings({ format }).catch((error) => toast(messageOf(error))),
};
