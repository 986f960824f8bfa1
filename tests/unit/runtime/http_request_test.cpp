/*
 * Exercises the retry policy behind `http::request` and its readers: which answers are tried
 * again, how long each wait is, and how timeouts, exhausted retries and cancel signals reach the
 * caller. Requests run on the fixture's loop against a local fixture server. Backoff waits go to a
 * fake clock that records them, so the tests compare exact lists of milliseconds without spending
 * that time. Two tests hold the clock still instead, to cancel a request in the middle of a wait.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/runtime/endpoints.h"
#include "core/runtime/http.h"
#include "tests/support/fake_clock.h"
#include "tests/unit/runtime/http_test_kit.h"

namespace sondrel {
namespace {

using testing::FixtureResponse;
using testing::ScopedFakeClock;
using WaitList = std::vector<std::int64_t>;

class HttpRequest : public testing::HttpTest {
 protected:
  // Present in each test, so no backoff costs real time. A test that declares a clock of its own
  // reads the waits from that one.
  ScopedFakeClock clock;

  // Answers "{}" with the given code. The header depends on whether the optional is set, not on
  // its text, so an empty string still sends an empty Retry-After.
  static FixtureResponse status(int code, std::optional<std::string> retryAfter = std::nullopt) {
    auto response = FixtureResponse::json("{}", code);
    if (retryAfter) response.headers.emplace_back("Retry-After", *retryAfter);
    return response;
  }
};

TEST_F(HttpRequest, RetriesOnlyRetryableStatusesAndReturnsTheLastResponse) {
  struct Case {
    int status;
    std::size_t attempts;
    WaitList waits;
  };
  // Attempts count the first try, so there is one more attempt than waits: 503 is sent three times
  // with 400 and 800 ms between. 429 has a schedule of its own, doubling from 1000 to 16000 ms
  // over five retries.
  for (auto [code, attempts, waits] : {
           Case{408, 3, {400, 800}},
           {425, 3, {400, 800}},
           {429, 6, {1000, 2000, 4000, 8000, 16000}},
           {500, 3, {400, 800}},
           {502, 3, {400, 800}},
           {503, 3, {400, 800}},
           {504, 3, {400, 800}},
           {400, 1, {}},
           {404, 1, {}},
           {501, 1, {}},
           {200, 1, {}},
       }) {
    // A new clock and a cleared request log for each row, otherwise waits and counts would add up
    // across rows.
    ScopedFakeClock fresh;
    server.clearRequests();
    server.on("GET", "/status", status(code));
    EXPECT_EQ(get("/status").status, code);
    EXPECT_EQ(server.count("GET", "/status"), attempts) << code;
    EXPECT_EQ(fresh->waits(), waits) << code;
  }
}

TEST_F(HttpRequest, WaitsAsRetryAfterSaysWhenItIsAPositiveNumberOfSeconds) {
  struct Case {
    const char* header;
    std::int64_t wait;
  };
  // 120 seconds is cut to 10000 ms, fractions count ("1.5" is 1500 ms) and spaces around the
  // number are ignored. Zero, negatives, dates, words and an empty value fall back to the first
  // plain backoff of 400 ms.
  for (auto [header, wait] : {
           Case{"120", 10000},
           {"2", 2000},
           {"1.5", 1500},
           {" 3 ", 3000},
           {"0", 400},
           {"-5", 400},
           {"Wed, 21 Oct 2015 07:28:00 GMT", 400},
           {"soon", 400},
           {"", 400},
       }) {
    ScopedFakeClock fresh;
    // The second answer succeeds, so each row records exactly one wait.
    server.onSequence("GET", "/busy", {status(503, header), status(200)});
    EXPECT_EQ(get("/busy").status, 200);
    EXPECT_EQ(fresh->waits(), WaitList{wait}) << '"' << header << '"';
  }
}

TEST_F(HttpRequest, TooManyRequestsWaitsAsLongAsTheServiceAsksUpToAMinute) {
  struct Case {
    const char* header;
    WaitList waits;
  };
  // For 429 the cap is 60000 ms instead of 10000. A header that is no number gives the 429
  // schedule, 1000 then 2000, not the plain 400.
  for (auto [header, waits] : {
           Case{"120", {60000, 60000}},
           {"30", {30000, 30000}},
           {"soon", {1000, 2000}},
       }) {
    ScopedFakeClock fresh;
    server.onSequence("GET", "/limited", {status(429, header), status(429, header), status(200)});
    EXPECT_EQ(get("/limited").status, 200);
    EXPECT_EQ(fresh->waits(), waits) << header;
  }
  // Retries spent on other failures still end the request.
  ScopedFakeClock fresh;
  // The first 503 waits 400, the 429 waits 1000 by its own schedule, and the next 503 is the third
  // attempt, which ends the request. The scripted 200 is therefore not reached.
  server.onSequence("GET", "/mixed", {status(503), status(429), status(503), status(200)});
  EXPECT_EQ(get("/mixed").status, 503);
  EXPECT_EQ(fresh->waits(), (WaitList{400, 1000}));
  server.on("GET", "/once", status(429));
  // Zero retries switches off the longer 429 schedule too.
  EXPECT_EQ(get("/once", {.retries = 0}).status, 429);
  EXPECT_EQ(server.count("GET", "/once"), 1u);
}

TEST_F(HttpRequest, CancellingDuringARateLimitWaitEndsItAtOnce) {
  // With `false` the clock does not move by itself. Nothing here advances it, so only the
  // cancellation can end the 60 second wait.
  ScopedFakeClock manual(false);
  server.on("GET", "/limited", status(429, "60"));
  CancelSource cancel;
  loop.run([&]() -> Task<void> {
    auto pending = spawn(http::request(std::string(kApi) + "/limited", {.signal = cancel.token()}));
    // One pending wait means the 429 has arrived and the request is waiting. Cancelling earlier
    // would test an exchange in flight instead.
    EXPECT_TRUE(co_await testing::realWaitFor([&] { return manual->pending() == 1; }));
    cancel.cancel();
    EXPECT_THROW(co_await pending.wait(), Cancelled);
  }());
  EXPECT_EQ(server.count("GET", "/limited"), 1u);
}

TEST_F(HttpRequest, RetriesZeroMakesOneAttempt) {
  server.on("GET", "/busy", status(503));
  EXPECT_EQ(get("/busy", {.retries = 0}).status, 503);
  EXPECT_EQ(server.count("GET", "/busy"), 1u);
  EXPECT_TRUE(clock->waits().empty());
}

TEST_F(HttpRequest, ReadersRaiseHttpErrorWithTheOriginalHost) {
  server.on("GET", "/missing", status(404));
  server.on("GET", "/busy", status(503));
  try {
    // Unlike `http::request`, which returns a 404 as a response, the readers throw for it.
    loop.run(http::getJson(std::string(kApi) + "/missing"));
    FAIL() << "no error";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.status, 404);
    EXPECT_STREQ(error.what(), "HTTP 404 for api.example.com");
  }
  EXPECT_EQ(server.count("GET", "/missing"), 1u);
  try {
    // A port given in the URL stays in the message, which shows the requested host and not the
    // fixture server's address.
    loop.run(http::getText("https://api.example.com:8443/busy"));
    FAIL() << "no error";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.status, 503);
    EXPECT_STREQ(error.what(), "HTTP 503 for api.example.com:8443");
  }
  // Both waits belong to the 503; the 404 was not retried and added none.
  EXPECT_EQ(clock->waits(), (WaitList{400, 800}));
}

TEST_F(HttpRequest, ReadersTurnTheBodyIntoJsonTextOrBytes) {
  server.on("GET", "/doc", FixtureResponse::json(R"({"a": [1, 2]})"));
  server.on("GET", "/bad", FixtureResponse::json("{not json"));
  EXPECT_EQ(loop.run(http::getJson(std::string(kApi) + "/doc"))["a"][1], 2);
  EXPECT_EQ(loop.run(http::getText(std::string(kApi) + "/doc")), R"({"a": [1, 2]})");
  EXPECT_EQ(loop.run(http::getBytes(std::string(kApi) + "/doc")).size(), 13u);
  // The user reads which service answered nonsense, not the parser's own text.
  server.on("GET", "/deep", FixtureResponse::json(std::string(100000, '[')));
  // "/deep" nests 100000 arrays, which must end in the same error as broken text and not exhaust
  // the stack.
  for (const char* path : {"/bad", "/deep"}) {
    try {
      loop.run(http::getJson(std::string(kApi) + path));
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "The answer of " + hostWithPort(kApi) + " is not JSON.");
    }
  }
}

TEST_F(HttpRequest, RetriesTransportFailuresWithThePlainBackoff) {
  std::string closed;
  {
    // The server is destroyed at the end of this block, so its address no longer has a listener
    // and connecting fails.
    testing::FixtureServer gone;
    closed = gone.baseUrl();
  }
  Endpoints::global().set({{"down.example.com", closed}});
  try {
    loop.run(http::request("https://down.example.com/x"));
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_FALSE(dynamic_cast<const Cancelled*>(&error));
    // The service is named, not the address it was routed to.
    EXPECT_EQ(std::string(error.what()),
              "Could not reach down.example.com (Couldn't connect to server).");
  }
  EXPECT_EQ(clock->waits(), (WaitList{400, 800}));
}

TEST_F(HttpRequest, TimesOutEachAttempt) {
  auto slow = status(200);
  // The server answers after 400 ms, well past the 50 ms limit of each attempt. The limit does not
  // show among the clock's waits; only the backoff does.
  slow.delayMs = 400;
  server.on("GET", "/slow", slow);
  try {
    get("/slow", {.timeoutMs = 50, .retries = 1});
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "The request timed out.");
  }
  EXPECT_EQ(clock->waits(), WaitList{400});  // two attempts, each timed out
}

TEST_F(HttpRequest, AFiredSignalSendsNothing) {
  CancelSource cancel;
  cancel.cancel();
  server.on("GET", "/x", status(200));
  EXPECT_THROW(get("/x", {.signal = cancel.token()}), Cancelled);
  EXPECT_EQ(server.count("GET", "/x"), 0u);
}

TEST_F(HttpRequest, CancellingDuringABackoffRaisesWhenTheWaitEnds) {
  // Held still, so the backoff lasts until `advance`. Unlike the 429 wait above, a plain backoff
  // does not end when the signal fires.
  ScopedFakeClock manual(false);
  server.on("GET", "/busy", status(503));
  CancelSource cancel;
  loop.run([&]() -> Task<void> {
    auto pending = spawn(http::request(std::string(kApi) + "/busy", {.signal = cancel.token()}));
    EXPECT_TRUE(co_await testing::realWaitFor([&] { return manual->pending() == 1; }));
    cancel.cancel();
    // Real time in which a wait that was cut short would have settled the request.
    co_await testing::realPause(20);
    EXPECT_FALSE(pending.settled());  // the wait is not cut short
    // Ends the 400 ms backoff. The request then notices the signal and raises instead of sending a
    // second attempt, hence the count of 1.
    manual->advance(400);
    EXPECT_THROW(co_await pending.wait(), Cancelled);
  }());
  EXPECT_EQ(server.count("GET", "/busy"), 1u);
}

TEST_F(HttpRequest, SendsBrowserIdentityAndLetsCallersReplaceIt) {
  server.on("GET", "/who", status(200));
  get("/who");
  get("/who", {.headers = {{"accept-language", "de"},
                           {"Origin", "https://music.example.com"},
                           {"User-Agent", "Sondrel"},
                           {"X-Extra", "1"}}});
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first request shows the defaults, with no Origin among them. In the second,
  // "accept-language" in lower case replaces the default, so names match without regard to case.
  EXPECT_EQ(requests[0].header("user-agent"), http::BROWSER_UA);
  EXPECT_EQ(requests[0].header("accept-language"), "en");
  EXPECT_FALSE(requests[0].headers.contains("origin"));
  EXPECT_EQ(requests[1].header("user-agent"), "Sondrel");
  EXPECT_EQ(requests[1].header("accept-language"), "de");
  EXPECT_EQ(requests[1].header("origin"), "https://music.example.com");
  EXPECT_EQ(requests[1].header("x-extra"), "1");
}

}  // namespace
}  // namespace sondrel
