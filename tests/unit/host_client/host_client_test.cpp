/*
 * Checks the client that wraps a host's runs and downloads: fresh ids, events routed to their own
 * call, cancelling by token and stopping all runs. The scripted host records each request, fires
 * its events at once and then waits on a shared future, so a test decides when calls end. Tasks
 * are interleaved by hand with yieldNow, and a fake clock keeps the ids predictable.
 */
#include "core/host_client/host_client.h"

#include <gtest/gtest.h>

#include "core/runtime/app_loop.h"
#include "core/runtime/future.h"
#include "host/system_host.h"
#include "tests/support/fake_clock.h"

namespace sondrel {
namespace {
using testing::ScopedFakeClock;

// A host whose runs and downloads report one event of their own and one of
// another job, then wait until the test lets them answer.
class ScriptedHost : public SystemHost {
 public:
  // Keeps the callbacks it is given, so tests can also fire events by hand after a call has ended.
  void setEvents(HostEvents value) override { events = std::move(value); }

  Task<RunResult> runTool(RunRequest request) override {
    runs.push_back(request);
    events.runLine(request.id, "own");
    // Carries an id that no call of the client has, so it must not reach the caller's listener.
    events.runLine("run-0-0", "foreign");
    co_await release.wait();
    RunResult result;
    result.code = 0;
    co_return result;
  }

  Task<std::int64_t> download(DownloadRequest request) override {
    downloads.push_back(request);
    events.downloadProgress(request.id, 5, 10);
    events.downloadProgress("dl-0-0", 1, std::nullopt);
    co_await release.wait();
    // Fails after the progress events, so the listener has been called before the error arrives.
    if (failDownloads) throw HostError("cancelled");
    co_return 10;
  }

  // Records the id and ends nothing. The run goes on until release is resolved, which lets a test
  // see whether the client waits for the end itself.
  Task<bool> cancel(std::string id) override {
    cancelled.push_back(id);
    co_return false;
  }

  HostEvents events;
  std::vector<RunRequest> runs;
  std::vector<DownloadRequest> downloads;
  std::vector<std::string> cancelled;
  // Shared by all calls: resolving it once frees those waiting and lets later calls pass straight
  // through until a new future is put in its place.
  Future<void> release;
  bool failDownloads = false;
};

class HostClientTest : public ::testing::Test {
 protected:
  ScopedFakeClock clock;
  AppLoop loop;
  ScriptedHost host;
  // Refers to the host and therefore comes after it, so that it is destroyed first.
  HostClient client{host};
};

// Before the process is replaced: no engine may run on beside the new one.
TEST_F(HostClientTest, StopRunsCancelsEveryRunUnderWayAndWaitsForItsEnd) {
  auto first = spawn(client.run("/tools/yt-dlp", {"a"}));
  auto second = spawn(client.run("/tools/yt-dlp", {"b"}, {}, {}, "play"));
  auto stopped = spawn(client.stopRuns());
  loop.run([]() -> Task<void> {
    // Gives the spawned tasks ample turns to reach the point where they wait. The number is a
    // generous bound, not an exact count.
    for (int turn = 0; turn < 20; ++turn) co_await yieldNow();
  }());
  // Must hold before the next line reads both ids.
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.cancelled, (std::vector<std::string>{host.runs[0].id, host.runs[1].id}));
  // Both cancels have been sent, but the runs are still held, so stopRuns may not finish yet.
  EXPECT_FALSE(stopped.settled());
  host.release.resolve();
  loop.run(stopped.wait());
  EXPECT_TRUE(first.settled() && second.settled());
  // Nothing runs now: nothing to stop.
  host.cancelled.clear();
  loop.run(client.stopRuns());
  EXPECT_TRUE(host.cancelled.empty());
}

TEST_F(HostClientTest, GivesEachCallAFreshIdAndPassesItsArguments) {
  // Resolved in advance, so each call below completes without a second task to free it.
  host.release.resolve();
  loop.run(client.run("/tools/yt-dlp", {"-x", "url"}));
  loop.run(client.run("/tools/yt-dlp", {}, {}, {}, "play"));
  DownloadOptions options;
  options.sha256 = "ab";
  options.headers = {{"Accept", "application/octet-stream"}};
  EXPECT_EQ(loop.run(client.download("https://x/y", "/d/f", options)), 10);

  ASSERT_EQ(host.runs.size(), 2u);
  // The id joins a running number and the clock's milliseconds. Downloads count separately, so the
  // first one is dl-1 although two runs came before it.
  EXPECT_EQ(host.runs[0].id, "run-1-1700000000000");
  EXPECT_EQ(host.runs[0].args, (std::vector<std::string>{"-x", "url"}));
  // The first call named no purpose, and this is the default.
  EXPECT_EQ(host.runs[0].purpose, "download");
  EXPECT_EQ(host.runs[1].id, "run-2-1700000000000");
  EXPECT_EQ(host.runs[1].purpose, "play");
  ASSERT_EQ(host.downloads.size(), 1u);
  EXPECT_EQ(host.downloads[0].id, "dl-1-1700000000000");
  EXPECT_EQ(host.downloads[0].sha256, "ab");
  EXPECT_EQ(host.downloads[0].headers, options.headers);
}

TEST_F(HostClientTest, EventsReachOnlyTheirOwnCallWhileItLasts) {
  host.release.resolve();
  std::vector<std::string> lines;
  loop.run(client.run("/t", {}, [&](const std::string& line) { lines.push_back(line); }));
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> progress;
  DownloadOptions options;
  options.onProgress = [&](std::int64_t received, std::optional<std::int64_t> total) {
    progress.emplace_back(received, total);
  };
  loop.run(client.download("https://x/y", "/d/f", options));

  EXPECT_EQ(lines, std::vector<std::string>{"own"});
  // The host reported progress twice, once under a foreign id, so a single entry shows that the
  // filter works.
  EXPECT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress.at(0), std::make_pair(std::int64_t{5}, std::optional<std::int64_t>{10}));
  // Late events find no listener and are dropped.
  host.events.runLine(host.runs[0].id, "late");
  host.events.downloadProgress(host.downloads[0].id, 10, 10);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(progress.size(), 1u);
}

TEST_F(HostClientTest, OnlyATokenFiredDuringTheCallSendsCancel) {
  enum class When { before, during, after };
  for (auto when : {When::before, When::during, When::after}) {
    SCOPED_TRACE(static_cast<int>(when));
    // The previous round resolved the future, and a call would no longer wait on it.
    host.release = {};
    host.cancelled.clear();
    host.runs.clear();
    CancelSource source;
    if (when == When::before) source.cancel();
    auto scenario = [&]() -> Task<void> {
      auto run = spawn(client.run("/t", {}, {}, source.token()));
      // One turn lets the run reach the host. Without it the token of the "during" round would
      // fire before the call had begun.
      co_await yieldNow();
      // Comes before the release, while the call is still open.
      if (when == When::during) source.cancel();
      host.release.resolve();
      co_await run.wait();
      if (when == When::after) source.cancel();
      // One more turn, so that a cancel sent late would still be recorded before the check.
      co_await yieldNow();
    };
    loop.run(scenario());
    // The list comparison also demands that the cancel is sent once, not repeated.
    auto expected = when == When::during ? std::vector<std::string>{host.runs.at(0).id}
                                         : std::vector<std::string>{};
    EXPECT_EQ(host.cancelled, expected);
  }
}

TEST_F(HostClientTest, AFailedCallDetachesItsListenerAndToken) {
  host.release.resolve();
  host.failDownloads = true;
  CancelSource source;
  int calls = 0;
  DownloadOptions options;
  options.signal = source.token();
  options.onProgress = [&](std::int64_t, std::optional<std::int64_t>) { ++calls; };
  EXPECT_THROW(loop.run(client.download("https://x/y", "/d/f", options)), HostError);
  // Uses the failed call's own id, so it would be counted if the listener were still attached.
  host.events.downloadProgress(host.downloads.at(0).id, 1, 1);
  source.cancel();
  loop.run(yieldNow());
  // The one call is the host's own progress event from before the failure.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(host.cancelled.empty());
}

}  // namespace
}  // namespace sondrel
