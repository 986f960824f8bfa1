#pragma once
// Matching by length alone, for uploads whose title is in another script or
// language: only an upload of the right length that names an artist, and
// only when it is the single one.

#include <optional>
#include <string>
#include <vector>

#include "core/finder/candidate_rules.h"

namespace sondrel::finder {

// Untagged uploads within 2 seconds of the track, in list order; the title
// is not compared.
Candidates durationTwins(const std::vector<std::string>& artists, const std::string& title,
                         std::int64_t duration, const Candidates& candidates);

// The one duration twin whose title names an artist; none when two do.
std::optional<SourceCandidate> soleArtistDurationMatch(const std::vector<std::string>& artists,
                                                       const std::string& title,
                                                       std::int64_t duration,
                                                       const Candidates& candidates);

}  // namespace sondrel::finder
