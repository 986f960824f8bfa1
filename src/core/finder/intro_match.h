#pragma once
// The artist's own video of the song, longer than the track by an intro:
// often the only upload of a song there is. The ladder lets an official
// video run longer by at most half the track; from the artist's own channel
// a whole intro is the recording's, short track or not.

#include <optional>
#include <string>
#include <vector>

#include "core/finder/match_guards.h"

namespace sondrel::finder {

// The first-listed such video among candidates the guards admitted; `names`
// are the ones the context was made with.
std::optional<SourceCandidate> introMatch(const GuardContext& context,
                                          const std::vector<std::string>& names,
                                          const Candidates& admitted);

}  // namespace sondrel::finder
