#pragma once
// Gathering every release of a Spotify artist and every track on each for
// one download batch: repeats across releases are dropped and each kept
// track gets its order, its number on its release and a sub-folder per
// release.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

struct PlacedTrack {
  Track track;
  Placement placement;

  bool operator==(const PlacedTrack&) const = default;
};

// One release with the tracks fetched for it, already laid over its context.
struct ReleaseTracks {
  Release release;
  std::vector<Track> tracks;
};

// Where the slices come from; Spotify's by default.
struct DiscographySource {
  std::function<Task<ListSlice<Release>>(std::string artistId, std::int64_t offset,
                                         CancelToken signal)>
      releases;
  std::function<Task<ListSlice<Track>>(std::string albumId, std::int64_t offset,
                                       CancelToken signal)>
      tracks;
};
DiscographySource spotifyDiscography();

// 0 albums, 1 singles and EPs, 2 compilations, 3 anything else.
int releaseTypeRank(const std::optional<std::string>& type);

// The title with NFKC, lower case and single blanks, as repeats are compared.
std::string titleKey(std::string_view title);

// The de-duplication and placement pass over releases in their final order.
std::vector<PlacedTrack> placeDiscography(const std::vector<ReleaseTracks>& releases);

// Fails only when the release list cannot be fetched; a release whose tracks
// fail is left out.
Task<std::vector<PlacedTrack>> gatherDiscography(std::string artistId, std::string artistName,
                                                 CancelToken signal = {},
                                                 DiscographySource source = spotifyDiscography());

}  // namespace sondrel::catalogue
