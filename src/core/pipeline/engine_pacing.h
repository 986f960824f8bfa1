#pragma once
// Spacing of the queue's engine runs, so that a long playlist stays under
// YouTube's per-session limit (about 300 videos an hour) instead of running
// into it. A burst that covers an album goes at once; after that, one run
// per interval, the average of the engine's own recommended sleeps.

#include <cstdint>
#include <vector>

namespace sondrel::pipeline {

struct PacingRule {
  int burst = 24;
  std::int64_t intervalMs = 15'000;
};

// At most `burst` + one per interval in any stretch of time: 264 an hour.
class EnginePacer {
 public:
  explicit EnginePacer(PacingRule rule = {}) : rule_(rule) {}
  // The earliest time, from nowMs on, at which the next run may start.
  std::int64_t nextStart(std::int64_t nowMs) const;
  // A run starts at nowMs.
  void started(std::int64_t nowMs);

 private:
  PacingRule rule_;
  // When the runs started so far would have been spent at an even pace.
  std::int64_t spentUntil_ = 0;
};

// When each of `count` runs that are all ready at 0 starts under the rule:
// what the pacing costs a batch of that length.
std::vector<std::int64_t> pacedStarts(int count, PacingRule rule = {});

}  // namespace sondrel::pipeline
