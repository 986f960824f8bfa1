#pragma once
// Shared ground of the request layer's tests: an app loop, a fixture server
// standing in for "api.example.com", and a wait in real time for the moments
// a test must let the transport thread work.

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <chrono>

#include "core/runtime/app_loop.h"
#include "core/runtime/future.h"
#include "core/runtime/http.h"
#include "tests/support/fixture_server.h"
#include "tests/support/routed_hosts.h"

namespace sondrel::testing {

inline Task<void> realPause(std::int64_t ms) {
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(ms));
  co_await timer.async_wait(asio::use_awaitable);
}

// Lets the loop run until `ready()` holds or 5 s have passed.
template <class F>
Task<bool> realWaitFor(F ready) {
  for (int i = 0; i < 1000 && !ready(); ++i) co_await realPause(5);
  co_return ready();
}

class HttpTest : public ::testing::Test {
 protected:
  static constexpr const char* kApi = "https://api.example.com";

  // The loop goes first, ending the transport and its thread before the server.
  FixtureServer server;
  RoutedHosts routed{{"api.example.com"}, server};
  AppLoop loop;

  http::Response get(const std::string& path, http::RequestOptions options = {}) {
    return loop.run(http::request(kApi + path, std::move(options)));
  }
};

}  // namespace sondrel::testing
