#pragma once
// Time as the core sees it. Every wait goes through the current Clock so that
// tests can swap in a fake one and never wait real seconds.

#include <cstdint>

#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the epoch.
  virtual std::int64_t nowMs() = 0;
  // Waits ms milliseconds; throws Cancelled when the token fires first.
  virtual Task<void> sleep(std::int64_t ms, CancelToken token) = 0;
};

class SystemClock : public Clock {
 public:
  std::int64_t nowMs() override;
  Task<void> sleep(std::int64_t ms, CancelToken token) override;
};

Clock& currentClock();
// Installs a clock for the process; nullptr restores the system clock.
void setClock(Clock* clock);

inline std::int64_t nowMs() { return currentClock().nowMs(); }
inline Task<void> sleep(std::int64_t ms, CancelToken token = {}) {
  return currentClock().sleep(ms, std::move(token));
}

}  // namespace sondrel
