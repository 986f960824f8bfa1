/*
 * Paces runs by a mark that started() moves one interval ahead and nextStart() reads; callers ask
 * first, then report the start.
 */
#include "core/pipeline/engine_pacing.h"

#include <algorithm>

namespace sondrel::pipeline {

std::int64_t EnginePacer::nextStart(std::int64_t nowMs) const {
  // With the defaults, 24 starts at 0 put the mark at 360000, so the next may go at 360000 -
  // 345000 = 15000.
  return std::max(nowMs, spentUntil_ - (rule_.burst - 1) * rule_.intervalMs);
}

void EnginePacer::started(std::int64_t nowMs) {
  spentUntil_ = std::max(spentUntil_, nowMs) + rule_.intervalMs;
}

std::vector<std::int64_t> pacedStarts(int count, PacingRule rule) {
  EnginePacer pacer(rule);
  std::vector<std::int64_t> starts;
  std::int64_t now = 0;
  for (int run = 0; run < count; ++run) {
    now = pacer.nextStart(now);
    pacer.started(now);
    starts.push_back(now);
  }
  return starts;
}

}  // namespace sondrel::pipeline
