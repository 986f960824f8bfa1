/*
 * Picks search results by walking the candidate list with shared checks: a usable entry, the title
 * contained in compact form, no extra tags, and a length close enough. pickClosest compares the
 * whole title and may accept live takes. plausibleCandidates and rankedMatch go through
 * titleVariants and stop at the first variant that yields something. confirmedMatch runs
 * rankedMatch up to twice, and Best holds the candidate with the smallest key.
 */
#include "core/finder/candidate_rules.h"

#include <algorithm>
#include <cstdlib>

#include "core/finder/artist_pattern.h"
#include "core/finder/bounded_pattern.h"
#include "core/finder/title_variants.h"
#include "core/finder/unicode_text.h"
#include "core/finder/variant_tags.h"

namespace sondrel::finder {

namespace {

constexpr std::int64_t kTolerance = 15;
constexpr std::int64_t kLiveTolerance = 25;

// Keeps the earlier candidate among equal keys.
struct Best {
  std::optional<SourceCandidate> candidate;
  Key key;
  void offer(const SourceCandidate& next, Key nextKey) {
    if (candidate && compareKeys(nextKey, key) >= 0) return;
    candidate = next;
    key = std::move(nextKey);
  }
};

// Positive when the upload is the longer one. The length is dereferenced unchecked, so callers
// test usable first.
std::int64_t difference(const SourceCandidate& candidate, std::int64_t duration) {
  return *candidate.duration - duration;
}

}  // namespace

bool isOfficial(const std::string& title) {
  static const Pattern official = boundedPattern({"official"});
  return findsIn(*official, lowerCase(toUnicode(title)));
}

std::int64_t compareKeys(const Key& a, const Key& b) {
  // Keys are compared over their shared length only, so a key that is a prefix of another counts
  // as equal to it.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return a[i] - b[i];
  }
  return 0;
}

bool usable(const SourceCandidate& candidate) {
  return !candidate.title.empty() && candidate.duration && *candidate.duration != 0;
}

bool containsTitle(const SourceCandidate& candidate, const std::string& compactVariant) {
  return compactTitle(candidate.title).find(compactVariant) != std::string::npos;
}

std::optional<SourceCandidate> pickClosest(const std::string& title, std::int64_t duration,
                                           const Candidates& candidates,
                                           const std::vector<std::string>& artists,
                                           bool allowLive) {
  std::string compact = compactTitle(title);
  // An empty compact title would be found in every candidate, so it is turned away before the
  // loop.
  if (compact.empty() || duration == 0) return std::nullopt;
  TagSet trackTags = variantTags(title);
  Best best;
  for (const auto& candidate : candidates) {
    if (!usable(candidate) || !containsTitle(candidate, compact)) continue;
    TagJudgement tags = judgeTags(trackTags, candidate.title, artists, allowLive);
    if (!tags.extra.empty()) continue;
    std::int64_t distance = std::llabs(difference(candidate, duration));
    if (distance > (tags.live ? kLiveTolerance : kTolerance)) continue;
    // Live comes first in the key, so a studio take 14 s off, {0, 14, ...}, beats a live one 1 s
    // off, {1, 1, ...}. Views are negated because the smaller key wins; unknown views count as 0.
    best.offer(candidate, {tags.live ? 1 : 0, distance, -candidate.views.value_or(0)});
  }
  return best.candidate;
}

Candidates plausibleCandidates(const std::string& title, std::int64_t duration,
                               const Candidates& candidates,
                               const std::vector<std::string>& artists) {
  if (duration == 0) return {};
  TagSet trackTags = variantTags(title);
  for (const auto& variant : titleVariants(title)) {
    std::string compact = compactTitle(variant);
    if (compact.empty()) continue;
    Candidates kept;
    for (const auto& candidate : candidates) {
      if (!usable(candidate) || !containsTitle(candidate, compact)) continue;
      if (!judgeTags(trackTags, candidate.title, artists, false).extra.empty()) continue;
      if (std::llabs(difference(candidate, duration)) > kTolerance) continue;
      kept.push_back(candidate);
    }
    // A later variant is tried only when the earlier ones kept nothing, so the results of two
    // variants are never mixed.
    if (!kept.empty()) return kept;
  }
  return {};
}

std::optional<SourceCandidate> rankedMatch(const std::string& title,
                                           const std::vector<std::string>& artists,
                                           std::int64_t duration, const Candidates& candidates,
                                           std::int64_t officialExtra) {
  // With an extra of 90, a 200 s track gets min(90, 100) = 90 and a 100 s track gets 50.
  std::int64_t allowance = officialExtra != 0 ? std::min(officialExtra, duration / 2) : 0;
  TagSet trackTags = variantTags(title);
  for (const auto& variant : titleVariants(title)) {
    std::string compact = compactTitle(variant);
    if (compact.empty()) continue;
    Best best;
    for (const auto& candidate : candidates) {
      if (!usable(candidate) || !containsTitle(candidate, compact)) continue;
      if (!judgeTags(trackTags, candidate.title, artists, false).extra.empty()) continue;
      std::int64_t d = difference(candidate, duration);
      std::int64_t allowed = kTolerance;
      // Only a longer official upload gets the allowance; a shorter one stays at 15 s. The max
      // keeps a small allowance from tightening the rule: the 10 s of a 20 s track become 15.
      if (allowance != 0 && d > 0 && isOfficial(candidate.title)) {
        allowed = std::max(kTolerance, allowance);
      }
      if (std::llabs(d) > allowed) continue;
      if (!mentionsArtist(artists, candidate.title, candidate.artists)) continue;
      // List rank decides first; the distance only separates candidates of equal rank.
      best.offer(candidate, {candidate.rank, std::llabs(d)});
    }
    if (best.candidate) return best.candidate;
  }
  return std::nullopt;
}

std::optional<SourceCandidate> confirmedMatch(const std::string& title,
                                              const std::vector<std::string>& artists,
                                              std::int64_t duration, const Candidates& candidates) {
  if (duration == 0 || candidates.empty()) return std::nullopt;
  // rankedMatch demands a mention for its pick, so without one both passes would come back empty.
  bool anyMention = std::any_of(candidates.begin(), candidates.end(), [&](const auto& candidate) {
    return mentionsArtist(artists, candidate.title, candidate.artists);
  });
  if (!anyMention) return std::nullopt;
  // The strict pass goes first, so a longer official video is taken only when nothing fits within
  // 15 s.
  if (auto match = rankedMatch(title, artists, duration, candidates, 0)) return match;
  return rankedMatch(title, artists, duration, candidates, kOfficialExtra);
}

}  // namespace sondrel::finder
