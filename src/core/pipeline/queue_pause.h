#pragma once
// A hold on the whole queue after YouTube blocked a download: its reason and
// when it ends (none: until the user resumes). Kept in queue.json.

#include <cstdint>
#include <optional>
#include <string>

#include "core/pipeline/download_error.h"
#include "core/runtime/json.h"

namespace sondrel::pipeline {

// The session limit resets within the hour; a block that names no time waits that long.
inline constexpr std::int64_t kRateLimitPauseMs = 3'600'000;

struct QueuePause {
  std::string reason;  // "rate_limited" or "bot_block"
  std::optional<std::int64_t> until;  // ms since the epoch

  bool operator==(const QueuePause&) const = default;
};

// The hold a failure puts on the queue at `nowMs`, or none when it holds nothing.
std::optional<QueuePause> pauseFor(const DownloadError& failure, std::int64_t nowMs);

// The stronger of two holds: one that waits for the user, else the later end.
QueuePause laterPause(const QueuePause& held, const QueuePause& more);

Json pauseJson(const std::optional<QueuePause>& pause);
// Lenient: a reason it does not know, or a garbled record, reads as no hold.
std::optional<QueuePause> pauseFromJson(const Json& json);

}  // namespace sondrel::pipeline
