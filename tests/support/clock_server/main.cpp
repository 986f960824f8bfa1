// sondrel-server with a clock the end-to-end tests move: each line
// "advance <ms>" on its standard input puts the core's time forward, and
// every wait falls due as if that time had passed. Built for tests only.

#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "core/runtime/clock.h"
#include "server/headless.h"

namespace {

using namespace sondrel;

class MovableClock : public Clock {
 public:
  std::int64_t nowMs() override { return system_.nowMs() + shift_; }

  Task<void> sleep(std::int64_t ms, CancelToken token) override {
    std::int64_t due = nowMs() + ms;
    for (std::int64_t left = ms; left > 0; left = due - nowMs()) {
      token.throwIfFired();
      auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                        std::chrono::milliseconds(left));
      timers_.insert(timer);
      auto registration = token.onCancel([timer] { timer->cancel(); });
      std::error_code ignored;
      co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      timers_.erase(timer);
    }
    token.throwIfFired();
  }

  // On the app loop: every wait looks at the new time.
  void advance(std::int64_t ms) {
    shift_ += ms;
    for (const auto& timer : timers_) timer->cancel();
  }

 private:
  SystemClock system_;
  std::int64_t shift_ = 0;
  std::set<std::shared_ptr<asio::steady_timer>> timers_;
};

}  // namespace

int main() {
  static MovableClock clock;
  setClock(&clock);
  return server::serveHeadless([](AppLoop& loop) {
    // Reads for as long as the process lives; the test closing its end ends nothing.
    std::thread([&loop] {
      for (std::string line; std::getline(std::cin, line);) {
        if (line.rfind("advance ", 0) != 0) continue;
        std::int64_t ms = std::strtoll(line.c_str() + 8, nullptr, 10);
        asio::post(loop.context(), [ms] { clock.advance(ms); });
      }
    }).detach();
  });
}
