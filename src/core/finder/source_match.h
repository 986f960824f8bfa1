#pragma once
// What the source finder answers: the chosen video and the strategy that
// chose it, or a failure class with the closest candidates for a manual pick.

#include <optional>
#include <string>
#include <vector>

#include "core/finder/candidate_rules.h"
#include "core/runtime/json.h"

namespace sondrel::finder {

struct SourceMatch {
  bool ok = false;
  // On success.
  std::string url;
  std::string matchedBy;
  std::optional<SourceCandidate> candidate;
  std::optional<double> confidence;  // 0 to 1 (match_confidence.h)
  // The picks the ladder makes from the same answers once the earlier ones
  // are set aside, best first: what to fetch when a fetched file turns out
  // to be another recording. They have no fallbacks or candidates of their own.
  std::vector<SourceMatch> fallbacks;
  // On failure.
  std::string failureClass;  // "no_match" or "search_failed"
  std::string message;
  // At most 15; empty for "search_failed". On success, the same closest
  // candidates, for a manual pick once every pick has failed its check.
  Candidates candidates;

  bool operator==(const SourceMatch&) const = default;
};

SourceMatch matchFound(const SourceCandidate& candidate, std::string matchedBy);

// Success: {ok, url, matchedBy, candidate, confidence}; failure: {ok,
// failureClass, message, candidates}.
void to_json(Json& json, const SourceMatch& match);

}  // namespace sondrel::finder
