// The request layer against libcurl used directly (one easy handle, blocking)
// on a loopback fixture server: per-request cost of small answers, a large
// body, and many slow answers at once.

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/runtime/app_loop.h"
#include "core/runtime/future.h"
#include "core/runtime/http.h"
#include "tests/support/fixture_server.h"
#include "tests/support/routed_hosts.h"

namespace {

using namespace sondrel;
using SteadyClock = std::chrono::steady_clock;

constexpr int kSmallRequests = 500;
constexpr int kLargeRequests = 5;
// 32 * 1,048,576 = 33,554,432 bytes.
constexpr std::size_t kLargeSize = 32 << 20;
constexpr int kSlowRequests = 30;  // the fixture answers 32 at a time
constexpr int kSlowDelayMs = 200;
constexpr int kRuns = 3;

double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// libcurl may call this many times for one body, hence the append. It must return the full byte
// count, because any other value makes libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Best of kRuns of `count` blocking transfers with one reused easy handle.
double directCurl(const std::string& url, int count) {
  double best = 1e9;
  CURL* easy = curl_easy_init();
  for (int run = 0; run < kRuns; ++run) {
    auto start = SteadyClock::now();
    for (int i = 0; i < count; ++i) {
      // Each transfer starts with an empty body at an address that is valid only for this pass, so
      // the write target is set again every time.
      std::string body;
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
      curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
      curl_easy_perform(easy);
    }
    best = std::min(best, secondsSince(start));
  }
  curl_easy_cleanup(easy);
  return best;
}

// Awaits each answer before asking for the next, the same pattern as directCurl(), so the two
// totals can be compared. Returns the seconds for all `count` requests in the best run.
double layerSequential(AppLoop& loop, const std::string& url, int count) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    auto start = SteadyClock::now();
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine and so do not depend on the closure staying alive.
    loop.run([](std::string url, int count) -> Task<void> {
      for (int i = 0; i < count; ++i) co_await http::request(url);
    }(url, count));
    best = std::min(best, secondsSince(start));
  }
  return best;
}

double layerConcurrent(AppLoop& loop, const std::string& url, int count) {
  auto start = SteadyClock::now();
  loop.run([](std::string url, int count) -> Task<void> {
    std::vector<Future<http::Response>> pending;
    // spawn() puts every request under way before the first wait. Awaiting them one by one here
    // would take at least 30 * 200 ms = 6 s.
    for (int i = 0; i < count; ++i) pending.push_back(spawn(http::request(url)));
    // The order of waiting does not matter: the loop ends when the slowest answer is in.
    for (auto& response : pending) co_await response.wait();
  }(url, count));
  return secondsSince(start);
}

}  // namespace

int main() {
  testing::FixtureServer server;
  testing::RoutedHosts routed({"bench.example.com"}, server);
  server.on("GET", "/small", testing::FixtureResponse::json(R"({"ok": true})"));
  // The body is built once at registration, so filling 32 MiB is not part of the timed requests.
  server.on(
      "GET", "/large",
      testing::FixtureResponse::text(std::string(kLargeSize, 'x'), "application/octet-stream"));
  auto slow = testing::FixtureResponse::json("{}");
  slow.delayMs = kSlowDelayMs;
  server.on("GET", "/slow", slow);

  AppLoop loop;
  // The request layer is given this name, which RoutedHosts leads to the fixture server, while
  // libcurl gets the server's own address. Both sides thus fetch the same answers.
  const std::string logical = "https://bench.example.com";
  double oursSmall = layerSequential(loop, logical + "/small", kSmallRequests);
  double curlSmall = directCurl(server.baseUrl() + "/small", kSmallRequests);
  double oursLarge = layerSequential(loop, logical + "/large", kLargeRequests);
  double curlLarge = directCurl(server.baseUrl() + "/large", kLargeRequests);
  double oursSlow = layerConcurrent(loop, logical + "/slow", kSlowRequests);

  // MiB moved in one run: 32 * 5 = 160. Divided by the best run's seconds it gives the rate, so
  // 0.5 s would print as 320 MiB/s.
  double megabytes = static_cast<double>(kLargeSize) * kLargeRequests / (1 << 20);
  std::printf("loopback fixture server, one connection per request; best of %d runs\n", kRuns);
  // Totals in seconds become milliseconds per request: 1 s for 500 requests is 2 ms each.
  std::printf("small answers, %d in a row: request %.3f ms each, libcurl easy %.3f ms each\n",
              kSmallRequests, oursSmall * 1000 / kSmallRequests, curlSmall * 1000 / kSmallRequests);
  std::printf("32 MiB bodies, %d in a row:  request %.0f MiB/s, libcurl easy %.0f MiB/s\n",
              kLargeRequests, megabytes / oursLarge, megabytes / curlLarge);
  // All 30 requests fit within the 32 the fixture answers at a time, so the ideal is a single
  // delay, 0.2 s. Raising kSlowRequests above 32 would add a second round of waiting.
  std::printf("%d answers after %d ms, all at once: %.3f s\n", kSlowRequests, kSlowDelayMs,
              oursSlow);
  return 0;
}
