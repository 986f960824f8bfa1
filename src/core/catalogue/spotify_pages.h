#pragma once
// Opening Spotify albums, playlists, artists and tracks, and the further
// slices of their long lists. Openers combine a persisted query with the
// entity's embed page, which serves as the fallback.

#include <cstdint>
#include <string>

#include "core/catalogue/records.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

Task<CataloguePage> openAlbum(std::string id, CancelToken signal = {});
Task<CataloguePage> openPlaylist(std::string id, CancelToken signal = {});
Task<CataloguePage> openArtist(std::string id, CancelToken signal = {});
Task<CataloguePage> openTrack(std::string id, CancelToken signal = {});

Task<ListSlice<Track>> albumTracks(std::string albumId, std::int64_t offset,
                                   std::int64_t limit = 100, CancelToken signal = {});
Task<ListSlice<Track>> playlistTracks(std::string playlistId, std::int64_t offset,
                                      std::int64_t limit = 100, CancelToken signal = {});
Task<ListSlice<Release>> artistReleases(std::string artistId, std::int64_t offset,
                                        std::int64_t limit = 30, CancelToken signal = {});

// The track as its embed page describes it.
Task<Track> trackDetails(std::string id, CancelToken signal = {});

}  // namespace sondrel::catalogue
