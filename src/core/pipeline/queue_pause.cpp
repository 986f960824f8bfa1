/*
 * Turns a download failure into a hold on the queue, merges two holds, and converts a hold to and
 * from JSON. An absent end time means the hold waits for the user, and the merge ranks it above
 * any dated one.
 */
#include "core/pipeline/queue_pause.h"

#include "core/runtime/json_path.h"

namespace sondrel::pipeline {

std::optional<QueuePause> pauseFor(const DownloadError& failure, std::int64_t nowMs) {
  if (failure.failureClass == "bot_block") return QueuePause{"bot_block", std::nullopt};
  if (failure.failureClass == "rate_limited")
    return QueuePause{"rate_limited", nowMs + failure.statedWaitMs.value_or(kRateLimitPauseMs)};
  return std::nullopt;
}

QueuePause laterPause(const QueuePause& held, const QueuePause& more) {
  if (!held.until) return held;
  if (!more.until) return more;
  // Equal ends keep the hold already in place.
  return *more.until > *held.until ? more : held;
}

Json pauseJson(const std::optional<QueuePause>& pause) {
  if (!pause) return nullptr;
  return Json{{"reason", pause->reason},
              {"until", pause->until ? Json(*pause->until) : Json(nullptr)}};
}

std::optional<QueuePause> pauseFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto reason = json.find("reason");
  if (reason == json.end() || !reason->is_string()) return std::nullopt;
  auto until = json.find("until");
  // This reason never carries an end, so a stored "until" is ignored here.
  if (*reason == "bot_block") return QueuePause{"bot_block", std::nullopt};
  if (*reason != "rate_limited" || until == json.end()) return std::nullopt;
  // A time too far off for the field reads as none, as other numbers do.
  if (auto ms = integerOf(*until); ms && until->is_number_integer())
    return QueuePause{"rate_limited", *ms};
  return std::nullopt;
}

}  // namespace sondrel::pipeline
