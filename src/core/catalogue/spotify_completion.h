#pragma once
// Completing a Spotify track's album data just before it is downloaded, with
// a per-album cache so that one album costs one lookup.

#include <cstdint>
#include <map>
#include <optional>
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

// What completion takes from an album, read once per album (see
// CatalogueCaches).
struct AlbumInfo {
  struct Position {
    int trackNumber = 0;
    int discNumber = 1;
  };
  std::optional<std::string> name;
  std::optional<std::string> artist;
  std::optional<std::string> cover;
  std::optional<std::string> date;
  std::int64_t total = 0;
  std::map<std::string, Position> positions;
};

}  // namespace sondrel::catalogue
