#pragma once
// Names that might be another written form of a track's artist: uploader
// names and runs of non-Latin script in titles, to be confirmed elsewhere.

#include <string>
#include <vector>

#include "core/finder/candidate_rules.h"

namespace sondrel::finder {

// Names on a candidate that may be the artist's or someone else's, for
// Spotify to tell apart: runs of a script the artists' names are not written
// in, outside the track's title ("박정민" in "박정민 - 봄비" for Yoon Seha's
// "봄비"), and uploader names that are the artist's only without "The" or
// punctuation ("Hollow Pines" for "The Hollow Pines").
std::vector<std::string> namesToTellApart(const SourceCandidate& candidate,
                                          const std::string& title,
                                          const std::vector<std::string>& artists);

std::vector<std::string> aliasCandidates(const Candidates& candidates, const std::string& title,
                                         const std::vector<std::string>& artists,
                                         std::size_t limit = 5);

}  // namespace sondrel::finder
