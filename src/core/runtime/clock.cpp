/*
 * Provides the real clock and the switch that puts another in its place; setClock keeps a bare
 * pointer, so the installed clock must outlive its use.
 */
#include "core/runtime/clock.h"

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>

namespace sondrel {
namespace {
SystemClock systemClock;
Clock* installed = nullptr;
}  // namespace

std::int64_t SystemClock::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Task<void> SystemClock::sleep(std::int64_t ms, CancelToken token) {
  // Without this check, a token that had already fired would cancel the timer before the wait
  // began, which has no effect, and the full time would pass.
  token.throwIfFired();
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(ms));
  // Declared after the timer and so destroyed before it, which detaches the callback while its
  // reference is still valid.
  auto registration = token.onCancel([&timer] { timer.cancel(); });
  std::error_code ignored;
  // A cancelled timer reports an error, which is dropped here; the check below turns the
  // cancellation into Cancelled.
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  token.throwIfFired();
}

Clock& currentClock() { return installed ? *installed : systemClock; }

void setClock(Clock* clock) { installed = clock; }

}  // namespace sondrel
