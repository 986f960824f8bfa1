#pragma once
// What the matching rules take from a catalogue track.

#include <cstdint>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/finder/artist_identity.h"

namespace sondrel::finder {

struct TrackTerms {
  std::string title;
  std::vector<std::string> artists;  // non-empty names, in order
  std::int64_t duration = 0;         // whole seconds, 0 when unknown
  ArtistIds artistIds;               // non-empty Spotify ids
};
TrackTerms termsOf(const catalogue::Track& track);

}  // namespace sondrel::finder
