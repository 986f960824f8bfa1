/*
 * Finds an upload by its length when the title cannot be compared. durationTwins filters by length
 * and tags alone. soleArtistDurationMatch then looks for twins whose title names an artist and
 * answers only if exactly one does.
 */
#include "core/finder/duration_rules.h"

#include <algorithm>
#include <cstdlib>

#include "core/finder/artist_pattern.h"
#include "core/finder/unicode_text.h"
#include "core/finder/variant_tags.h"

namespace sondrel::finder {

namespace {
constexpr std::int64_t kTwinTolerance = 2;
}

Candidates durationTwins(const std::vector<std::string>& artists, const std::string& title,
                         std::int64_t duration, const Candidates& candidates) {
  if (duration == 0 || artists.empty()) return {};
  TagSet trackTags = variantTags(title);
  Candidates twins;
  for (const auto& candidate : candidates) {
    if (!usable(candidate)) continue;
    // A 200 s track takes uploads of 198 to 202 s. The length is dereferenced here, so the usable
    // test has to come first.
    if (std::llabs(*candidate.duration - duration) > kTwinTolerance) continue;
    if (!judgeTags(trackTags, candidate.title, artists, false).extra.empty()) continue;
    twins.push_back(candidate);
  }
  return twins;
}

std::optional<SourceCandidate> soleArtistDurationMatch(const std::vector<std::string>& artists,
                                                       const std::string& title,
                                                       std::int64_t duration,
                                                       const Candidates& candidates) {
  std::vector<ArtistPattern> patterns = artistPatterns(artists);
  // Without a pattern no title could name an artist, so the twins need not be gathered.
  if (patterns.empty()) return std::nullopt;
  std::optional<SourceCandidate> found;
  for (const auto& twin : durationTwins(artists, title, duration, candidates)) {
    icu::UnicodeString lowered = lowerCase(toUnicode(twin.title));
    // Only the title is searched; an artist credited just as the uploader does not count.
    bool named = std::any_of(patterns.begin(), patterns.end(),
                             [&](const auto& pattern) { return pattern.findsIn(lowered); });
    if (!named) continue;
    // Two uploads that fit equally well are never guessed between.
    if (found) return std::nullopt;
    found = twin;
  }
  return found;
}

}  // namespace sondrel::finder
