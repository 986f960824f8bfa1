#pragma once
// How sure a pick is, from 0 to 1, weighed from the evidence the rules had:
// whom the upload is credited to, how close its length is, how exactly its
// title is the track's, and which strategy chose it. It is shown beside the
// pick; a low figure never stops the download.

#include <string>

#include "core/finder/match_guards.h"

namespace sondrel::finder {

// `brokenTie`: the pick was one of several equally fitting uploads, told
// apart by weaker evidence (tie_break.h).
double matchConfidence(const GuardContext& context, const SourceCandidate& candidate,
                       const std::string& matchedBy, bool brokenTie = false);

}  // namespace sondrel::finder
