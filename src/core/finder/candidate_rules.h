#pragma once
// The rules that pick a search result as a track's recording, judging its
// title, tags, uploaders and length against the track's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/finder/source_candidate.h"

namespace sondrel::finder {

using Candidates = std::vector<SourceCandidate>;
using Key = std::vector<std::int64_t>;

// Lexicographic: below zero when `a` is the better key.
std::int64_t compareKeys(const Key& a, const Key& b);

// A usable candidate has a title and a non-zero length.
bool usable(const SourceCandidate& candidate);
// True when the title holds the bounded word "official".
bool isOfficial(const std::string& title);
// True when the candidate's compact title contains `compactVariant`.
bool containsTitle(const SourceCandidate& candidate, const std::string& compactVariant);

// The closest studio take by length, then views; live takes (within 25 s)
// only when allowed and only when no studio take passed. No artist mention
// is required.
std::optional<SourceCandidate> pickClosest(const std::string& title, std::int64_t duration,
                                           const Candidates& candidates,
                                           const std::vector<std::string>& artists, bool allowLive);

// Uploads that look like the song, whoever uploaded them.
Candidates plausibleCandidates(const std::string& title, std::int64_t duration,
                               const Candidates& candidates,
                               const std::vector<std::string>& artists);

// The first-listed candidate that names an artist, carries the title and
// runs about as long as the track; `officialExtra` lets an official video
// run longer by up to that many seconds, never more than half the track.
std::optional<SourceCandidate> rankedMatch(const std::string& title,
                                           const std::vector<std::string>& artists,
                                           std::int64_t duration, const Candidates& candidates,
                                           std::int64_t officialExtra);

// How much longer than the track an official video may run, at most.
inline constexpr std::int64_t kOfficialExtra = 90;

// rankedMatch strictly, then with the official-video allowance.
std::optional<SourceCandidate> confirmedMatch(const std::string& title,
                                              const std::vector<std::string>& artists,
                                              std::int64_t duration, const Candidates& candidates);

}  // namespace sondrel::finder
