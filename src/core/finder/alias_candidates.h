#pragma once
// Names that might be another written form of a track's artist: uploader
// names and runs of non-Latin script in titles, to be confirmed elsewhere.

#include <string>
#include <vector>

#include "core/finder/candidate_rules.h"

namespace sondrel::finder {

std::vector<std::string> aliasCandidates(const Candidates& candidates, const std::string& title,
                                         const std::vector<std::string>& artists,
                                         std::size_t limit = 5);

}  // namespace sondrel::finder
