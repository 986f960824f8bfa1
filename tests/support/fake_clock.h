#pragma once
// A clock for tests: time only moves when a test (or, in automatic mode, a
// wait) moves it, and every requested wait is recorded.

#include <cstdint>
#include <vector>

#include "core/runtime/clock.h"
#include "core/runtime/future.h"

namespace sondrel::testing {

class FakeClock : public Clock {
 public:
  // automatic: every wait completes at once, moving time forward by its
  // length. Otherwise waits complete only through advance().
  explicit FakeClock(bool automatic = true, std::int64_t startMs = 1'700'000'000'000);
  ~FakeClock() override;

  std::int64_t nowMs() override { return now_; }
  Task<void> sleep(std::int64_t ms, CancelToken token) override;

  // Moves time forward, completing every wait that falls due.
  void advance(std::int64_t ms);
  // Completes every wait however long: its waiter is handed to the loop,
  // which ends it with itself when it is not run again.
  void endWaits();
  // Switches between waits that complete at once and waits for advance().
  void setAutomatic(bool automatic) { automatic_ = automatic; }
  const std::vector<std::int64_t>& waits() const { return waits_; }
  std::size_t pending() const { return timers_.size(); }

 private:
  struct Timer {
    std::int64_t due;
    Future<void> done;
  };
  bool automatic_;
  std::int64_t now_;
  std::vector<std::int64_t> waits_;
  std::vector<Timer> timers_;
};

// Installs a FakeClock for the lifetime of the object.
class ScopedFakeClock {
 public:
  explicit ScopedFakeClock(bool automatic = true) : clock_(automatic) { setClock(&clock_); }
  ~ScopedFakeClock() { setClock(nullptr); }
  FakeClock& operator*() { return clock_; }
  FakeClock* operator->() { return &clock_; }

 private:
  FakeClock clock_;
};

}  // namespace sondrel::testing
