#pragma once
// Completing a Spotify track's album data just before it is downloaded, with
// a per-album cache so that one album costs one lookup.

#include <map>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

// A copy of the track with its missing album fields filled; never fails.
Task<Track> completeSpotifyTrack(Track track, CancelToken signal = {});

// Album id -> name, for the ids whose album could be read; never fails.
Task<std::map<std::string, std::string>> albumNames(std::vector<std::string> albumIds,
                                                    CancelToken signal = {});

// Forgets every remembered album, as at start.
void resetAlbumInfoCache();

}  // namespace sondrel::catalogue
