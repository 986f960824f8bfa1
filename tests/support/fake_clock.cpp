/*
 * Keeps a manual time value and a list of parked waits. In automatic mode sleep() adds its length
 * to the time and yields once; otherwise it parks a future that advance(), endWaits() or the
 * cancel token settles.
 */
#include "tests/support/fake_clock.h"

#include <algorithm>

namespace sondrel::testing {

FakeClock::FakeClock(bool automatic, std::int64_t startMs) : automatic_(automatic), now_(startMs) {}

FakeClock::~FakeClock() = default;

Task<void> FakeClock::sleep(std::int64_t ms, CancelToken token) {
  token.throwIfFired();
  waits_.push_back(ms);
  if (automatic_) {
    now_ += std::max<std::int64_t>(ms, 0);
    co_await yieldNow();
  } else {
    Future<void> done;
    timers_.push_back({now_ + ms, done});
    auto registration =
        token.onCancel([done]() mutable { done.reject(std::make_exception_ptr(Cancelled())); });
    co_await done.wait();
  }
  token.throwIfFired();
}

void FakeClock::advance(std::int64_t ms) {
  now_ += ms;
  // Stable, so waits due together resolve in the order they were requested, not by due time. They
  // leave timers_ before the first resolve(), so a waiter that sleeps again cannot disturb the
  // loop.
  auto due = std::stable_partition(timers_.begin(), timers_.end(),
                                   [this](const Timer& timer) { return timer.due > now_; });
  std::vector<Timer> fired(due, timers_.end());
  timers_.erase(due, timers_.end());
  for (auto& timer : fired) timer.done.resolve();
}

void FakeClock::endWaits() {
  std::vector<Timer> fired = std::move(timers_);
  timers_.clear();
  for (auto& timer : fired) timer.done.resolve();
}

}  // namespace sondrel::testing
