/*
 * Runs the transport beneath `http::request` over real connections to fixture servers: parallel
 * requests, redirects, the size limit, cookies, decompression and cancellation. No fake clock is
 * installed, so delays on the server take real time and the tests bound elapsed time with
 * `msSince`. Hosts such as api.example.com are routed to the fixture servers, yet URLs, cookies
 * and errors must still speak of the host that was asked for. The last test builds its own server
 * and loop because it needs to end the loop while a request is open.
 */
#include "core/runtime/http_transport.h"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/http.h"
#include "tests/unit/runtime/http_test_kit.h"

namespace sondrel {
namespace {

using testing::FixtureRequest;
using testing::FixtureResponse;
using testing::FixtureServer;
using testing::RoutedHosts;
using SteadyClock = std::chrono::steady_clock;

class HttpTransport : public testing::HttpTest {};

std::int64_t msSince(SteadyClock::time_point start) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(SteadyClock::now() - start).count();
}

TEST_F(HttpTransport, ManyRequestsRunAtOnceWhileTheLoopKeepsTurning) {
  auto slow = FixtureResponse::json(R"({"ok": true})");
  slow.delayMs = 300;
  server.on("GET", "/slow", slow);
  int ticks = 0;
  auto start = SteadyClock::now();
  loop.run([&]() -> Task<void> {
    std::vector<Future<http::Response>> pending;
    // Twenty answers of 300 ms each would take 6000 ms one after another, so finishing below 3000
    // ms shows that they overlap.
    for (int i = 0; i < 20; ++i)
      pending.push_back(spawn(http::request(std::string(kApi) + "/slow")));
    // Tells the ticker to stop. At 10 ms a tick it could count about 30 during one 300 ms answer;
    // the 10 demanded below leave room for a slow machine while still failing if the loop were
    // blocked.
    auto ticking = std::make_shared<bool>(true);
    auto ticker = [&ticks, ticking]() -> Task<void> {
      while (*ticking) {
        co_await testing::realPause(10);
        ++ticks;
      }
    };
    auto ticked = spawn(ticker());
    for (auto& request : pending) {
      EXPECT_EQ((co_await request.wait()).status, 200);
      // The exchange happens on the transport's thread, but the waiting coroutine must resume on
      // the app thread.
      EXPECT_TRUE(loop.onAppThread());
    }
    *ticking = false;
    // The ticker uses `ticks` and its own lambda object by reference, so it has to finish before
    // this coroutine's locals go away.
    co_await ticked.wait();
  }());
  EXPECT_LT(msSince(start), 3000);
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(server.count("GET", "/slow"), 20u);
}

TEST_F(HttpTransport, FollowsRedirectsThroughEveryOverriddenHost) {
  // A second server, so the first redirect must look up the override for its new host. The
  // relative "/end" then resolves against cdn.example.com.
  FixtureServer cdn;
  RoutedHosts routedCdn({"cdn.example.com"}, cdn);
  server.on("GET", "/start", FixtureResponse::redirect("https://cdn.example.com/middle?x=1"));
  cdn.on("GET", "/middle", FixtureResponse::redirect("/end", 301));
  cdn.on("GET", "/end", FixtureResponse::text("arrived"));
  auto response = get("/start");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "arrived");
  // The URL after the last hop, with the public host and not the address it was routed to.
  EXPECT_EQ(response.url, "https://cdn.example.com/end");
  EXPECT_EQ(cdn.count("GET", "/middle"), 1u);
  EXPECT_EQ(get("/plain-missing").url, std::string(kApi) + "/plain-missing");
}

TEST_F(HttpTransport, RedirectsChangeTheMethodAsBrowsersDo) {
  struct Case {
    int status;
    const char* method;
    const char* sentMethod;
    const char* sentBody;
  };
  // One handler for each method that can arrive, so every row lands on a real answer.
  server.on("GET", "/landed", FixtureResponse::text("get"));
  server.on("POST", "/landed", FixtureResponse::text("post"));
  server.on("PUT", "/landed", FixtureResponse::text("put"));
  // 301 and 302 turn a POST into a GET without body, and 303 does so for a PUT. A PUT keeps method
  // and body on 302, as a POST does on 307 and 308.
  for (auto [status, method, sentMethod, sentBody] : {
           Case{301, "POST", "GET", ""},
           {302, "POST", "GET", ""},
           {303, "PUT", "GET", ""},
           {302, "PUT", "PUT", "payload"},
           {307, "POST", "POST", "payload"},
           {308, "POST", "POST", "payload"},
       }) {
    // Leaves just this row's two requests in the log: the original at index 0 and the redirected
    // one at index 1.
    server.clearRequests();
    server.on(method, "/moved", FixtureResponse::redirect("/landed", status));
    get("/moved", {.method = method, .body = "payload"});
    auto requests = server.requests();
    // Stops the test here when the second request is missing, since the next lines index it.
    ASSERT_EQ(requests.size(), 2u) << status;
    EXPECT_EQ(requests[1].method, sentMethod) << status << " " << method;
    EXPECT_EQ(requests[1].body, sentBody) << status << " " << method;
  }
}

TEST_F(HttpTransport, GivesUpAfterTenRedirects) {
  server.on("GET", "/loop", FixtureResponse::redirect("/loop"));
  // Without retries the count covers a single attempt: the first request and ten followed
  // redirects make 11.
  EXPECT_THROW(get("/loop", {.retries = 0}), http::TransportError);
  EXPECT_EQ(server.count("GET", "/loop"), 11u);
}

// The limit itself is still allowed: 67108864 bytes are read in full, and one byte more fails.
TEST_F(HttpTransport, RefusesToReadAnAnswerOfMoreThan64Megabytes) {
  server.handle("GET", "/huge", [](const testing::FixtureRequest& request) {
    return FixtureResponse::generatedFile(request, 64 * 1024 * 1024 + 1);
  });
  server.handle("GET", "/large", [](const testing::FixtureRequest& request) {
    return FixtureResponse::generatedFile(request, 64 * 1024 * 1024);
  });
  EXPECT_EQ(get("/large", {.retries = 0}).body.size(), 64u * 1024 * 1024);
  try {
    get("/huge", {.retries = 0});
    ADD_FAILURE() << "read it all";
  } catch (const http::TransportError& error) {
    EXPECT_STREQ(error.what(), "The answer of api.example.com is larger than 64 MB.");
  }
}

TEST_F(HttpTransport, KeepsCookiesByTheHostARequestWasMeantFor) {
  // All three names lead to the same server, so cookies can only be told apart by the requested
  // host name.
  RoutedHosts alsoHere({"www.example.com", "elsewhere.org"}, server);
  auto setting = FixtureResponse::redirect("/after");
  setting.headers.emplace_back("Set-Cookie", "sid=abc; Path=/; HttpOnly");
  setting.headers.emplace_back("Set-Cookie", "wide=1; Domain=.example.com");
  server.on("GET", "/login", setting);
  server.on("GET", "/after", FixtureResponse::text("in"));
  get("/login");
  loop.run(http::request("https://www.example.com/page"));
  loop.run(http::request("https://elsewhere.org/page"));
  auto requests = server.requests();
  // In order: the login, its redirect hop, the www page and the elsewhere.org page. What the two
  // pages answer does not matter, only the headers they were sent.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].header("cookie"), "sid=abc; wide=1");  // the redirect hop
  EXPECT_EQ(requests[2].header("cookie"), "wide=1");
  EXPECT_FALSE(requests[3].headers.contains("cookie"));
}

TEST_F(HttpTransport, DecodesCompressedBodiesAndLowersHeaderNames) {
  static const unsigned char packed[] = {
      0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xff, 0xab, 0x56, 0x2a, 0x48, 0x4c,
      0xce, 0x4e, 0x4d, 0x51, 0xb2, 0x52, 0x50, 0xaa, 0x4c, 0x2d, 0x56, 0xd2, 0x51, 0x50, 0xca,
      0x03, 0xb2, 0x0d, 0x6b, 0x01, 0x74, 0x0c, 0x0f, 0x92, 0x19, 0x00, 0x00, 0x00};
  // Built from a pair of iterators because the data holds zero bytes, at which a C string would
  // end.
  auto response = FixtureResponse::text(std::string(std::begin(packed), std::end(packed)),
                                        "application/octet-stream");
  response.headers.emplace_back("Content-Encoding", "gzip");
  response.headers.emplace_back("X-Served-By", "Fixture");
  server.on("GET", "/packed", response);
  auto received = get("/packed");
  EXPECT_EQ(received.body, R"({"packed": "yes", "n": 1})");
  // Lookup ignores case, while the list itself stores names in lower case, as the search below
  // checks.
  EXPECT_EQ(received.header("X-SERVED-BY"), "Fixture");
  EXPECT_NE(std::find(received.headers.begin(), received.headers.end(),
                      std::pair<std::string, std::string>{"x-served-by", "Fixture"}),
            received.headers.end());
  EXPECT_NE(server.requests()[0].header("accept-encoding").find("gzip"), std::string::npos);
}

TEST_F(HttpTransport, CancellingAbortsTheExchangeInFlight) {
  auto slow = FixtureResponse::json("{}");
  slow.delayMs = 1500;
  server.on("GET", "/slow", slow);
  CancelSource cancel;
  SteadyClock::time_point cancelledAt;
  loop.run([&]() -> Task<void> {
    auto pending = spawn(http::request(std::string(kApi) + "/slow", {.signal = cancel.token()}));
    // Waits until the server has seen the request, so the cancellation meets an open exchange and
    // not one still to be sent.
    EXPECT_TRUE(co_await testing::realWaitFor([&] { return server.count("GET", "/slow") == 1; }));
    cancelledAt = SteadyClock::now();
    cancel.cancel();
    EXPECT_THROW(co_await pending.wait(), Cancelled);
  }());
  // Well under the 1500 ms delay, so the caller did not wait for the answer. The count of 1 shows
  // that cancelling leads to no retry.
  EXPECT_LT(msSince(cancelledAt), 500);
  EXPECT_EQ(server.count("GET", "/slow"), 1u);
}

TEST(HttpTransportLifetime, EndingTheLoopDropsExchangesInFlight) {
  FixtureServer server;
  RoutedHosts routed({"api.example.com"}, server);
  auto slow = FixtureResponse::json("{}");
  slow.delayMs = 300;
  server.on("GET", "/slow", slow);
  {
    // Declared inside the server's scope, so the loop ends first. The spawned request is not
    // awaited and its 300 ms answer is still due when the loop is destroyed.
    AppLoop loop;
    loop.run([&]() -> Task<void> {
      spawn(http::request("https://api.example.com/slow"));
      co_await testing::realWaitFor([&] { return server.count("GET", "/slow") == 1; });
    }());
  }
  // Nothing is left to compare; the test passes by getting here without a crash or a hang.
  SUCCEED();
}

}  // namespace
}  // namespace sondrel
