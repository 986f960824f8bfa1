#pragma once
// What the source finder answers: the chosen video and the strategy that
// chose it, or a failure class with the closest candidates for a manual pick.

#include <optional>
#include <string>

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
  // On failure.
  std::string failureClass;  // "no_match" or "search_failed"
  std::string message;
  Candidates candidates;  // at most 15; empty for "search_failed"

  bool operator==(const SourceMatch&) const = default;
};

SourceMatch matchFound(const SourceCandidate& candidate, std::string matchedBy);

// Success: {ok, url, matchedBy, candidate, confidence}; failure: {ok,
// failureClass, message, candidates}.
void to_json(Json& json, const SourceMatch& match);

}  // namespace sondrel::finder
