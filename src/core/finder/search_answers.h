#pragma once
// Reading the video sites' search answers into candidates. Lenient: a
// missing path gives an empty list or a null field, never an error.

#include <cstdint>
#include <optional>
#include <string>

#include "core/finder/candidate_rules.h"
#include "core/runtime/json.h"

namespace sondrel::finder {

// "3:07" -> 187, "1:02:03" -> 3723; anything else is null.
std::optional<std::int64_t> parseClock(const std::optional<std::string>& text);
// "1.2M plays" -> 1200000, "1,234,567 views" -> 1234567; no number is null.
std::optional<std::int64_t> parseCount(const std::optional<std::string>& text);

// The watch page of a video on the YouTube host.
std::string watchUrl(const std::string& videoId);

Candidates youTubeMusicCandidates(const Json& answer);
// Every video of the answer page, ranked in order: the recording is often
// listed after the first ten.
Candidates youTubeCandidates(const Json& answer);

}  // namespace sondrel::finder
