/*
 * Checks how runEngine turns one run of a fake yt-dlp into a file path or a classified
 * DownloadError. The fixture builds a temporary tools folder with the fake engine, its version
 * record and a fake script runtime. Tests steer the fake through a conf file next to it and run
 * the coroutine on the fixture's loop. The fake leaves an .args file when it starts, which shows
 * the arguments that arrived or, by its absence, that the engine was not started.
 */
#include "core/pipeline/engine_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "core/pipeline/download_error.h"
#include "core/pipeline/engine_output.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/endpoints.h"
#include "core/runtime/future.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/routed_hosts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"
#include "tests/unit/pipeline/engine_kit.h"
#include "tests/unit/runtime/http_test_kit.h"

namespace sondrel::pipeline {
namespace {
namespace fs = std::filesystem;
using testing::FixtureResponse;
using testing::readWholeFile;
using testing::writeWholeFile;

constexpr const char* kUrl = "https://www.youtube.com/watch?v=abc";

class EngineRunTest : public ::testing::Test {
 protected:
  EngineRunTest() {
    auto source = fs::path(__FILE__).parent_path() / "../../support/fake-yt-dlp";
    fs::create_directories(tools());
    fs::copy_file(source, engine());
    Json record{{"version", "2026.11.01"}, {"checkedAt", nowMs()}};
    writeWholeFile(tools() + "/yt-dlp.json", record.dump());
    writeWholeFile(temp / "audio.m4a", "not really audio");
    placeFakeRuntime(beside());
  }

  std::string tools() { return temp / "data/tools"; }
  std::string engine() { return tools() + "/yt-dlp"; }
  std::string beside() { return temp / "resources/qjs"; }
  std::string work() { return temp / "data/work/item-1"; }
  void behave(const std::string& conf) { writeWholeFile(engine() + ".conf", conf); }

  // Runs the engine; answers the file or the DownloadError's class.
  std::string run() { return run(engines); }
  // Flattens both outcomes into one string, for example "failed: rate_limited: ...", so a table
  // can hold either. An exception of another type is not caught here and so cannot pass for a
  // classified failure.
  std::string run(EngineManager& manager, std::string url = kUrl) {
    EngineProgress onProgress = [this](double percent, std::optional<std::string> speed) {
      // Reports pile up across runs of one test; clear the list before a run whose reports are
      // compared.
      progress.emplace_back(percent, speed);
    };
    // The coroutine reads its captures through this lambda object, so the lambda has to outlive
    // it. It does, because loop.run does not return before the job has its result.
    auto job = [&]() -> Task<std::string> {
      try {
        co_return co_await runEngine(manager, client, url, work(), kAudioFormat, onProgress, {});
      } catch (const DownloadError& error) {
        co_return "failed: " + error.failureClass + ": " + error.what();
      }
    };
    return loop.run(job());
  }

  // Declaration order matters: host needs temp's path, client is built from host and engines from
  // client, and destruction goes the other way round.
  AppLoop loop;
  testing::ScopedFakeClock clock;
  testing::TempFolder temp;
  testing::TestHost host{temp.path()};
  HostClient client{host};
  EngineManager engines{client};
  std::vector<std::pair<double, std::optional<std::string>>> progress;
};

TEST_F(EngineRunTest, FetchesTheFileWithTheFixedArgumentsAndReportsProgress) {
  testing::FixtureServer server;
  testing::RoutedHosts routed({"api.github.com", "github.com"}, server);
  const std::string asset = "qjs-linux-x86_64";
  auto script = fakeRuntimeScript();
  server.on("GET", runtimeReleasePath(),
            FixtureResponse::json(runtimeRelease(asset, "sha256:" + sha256Hex(script)).dump()));
  server.on("GET", runtimeDownloadPath(asset),
            FixtureResponse::text(script, "application/octet-stream"));
  behave("source=" + (temp / "audio.m4a") + "\n");
  struct Case {
    const char* name;
    bool shipped;
    std::string qjs;
  };
  // The order of the cases counts: the second deletes the runtime beside the executables, so the
  // manager has to fetch one into the tools folder.
  for (const auto& [name, shipped, qjs] :
       {Case{"runtime beside the executables", true, beside()},
        Case{"runtime fetched on first use", false, tools() + "/qjs"}}) {
    if (!shipped) fs::remove(beside());
    progress.clear();
    // A new manager per case keeps nothing from the previous one, and the fixed platform makes the
    // asset name match on whatever machine runs the test.
    EngineManager fresh(client, Platform{"linux", "x86_64"});
    EXPECT_EQ(run(fresh), work() + "/source.m4a") << name;
    EXPECT_EQ(readWholeFile(work() + "/source.m4a"), "not really audio");
    using Progress = std::pair<double, std::optional<std::string>>;
    EXPECT_EQ(progress, (std::vector<Progress>{{5.3, "2.10MiB/s"}, {99, std::nullopt}})) << name;
    std::string expectedArgs;
    for (auto& arg : engineArguments(kUrl, work(), kAudioFormat, qjs)) expectedArgs += arg + "\n";
    EXPECT_EQ(readWholeFile(engine() + ".args"), expectedArgs) << name;
  }
}

TEST_F(EngineRunTest, FailuresAreClassified) {
  struct Case {
    std::string conf;
    std::string expected;
  };
  // A recognised message is replaced by fixed wording, an unknown one keeps its text without the
  // "ERROR: " prefix, and a full disk names the work folder although its class stays unknown.
  for (const auto& [conf, expected] : std::vector<Case>{
           {"fail='ERROR: HTTP Error 429: Too Many Requests'\n",
            "failed: rate_limited: YouTube is rate limiting this connection."},
           {"fail='ERROR: something new'\ncode=2\n",
            "failed: unknown: Download failed: something new"},
           {"nofile=1\n", "failed: missing_file: yt-dlp finished without a file."},
           {"fail='ERROR: unable to write data: [Errno 28] No space left on device'\n",
            "failed: unknown: No space left on " + work()},
       }) {
    behave(conf);
    EXPECT_EQ(run(), expected) << conf;
  }
}

TEST_F(EngineRunTest, AddressesThatAreNotTheVideoSitesNeverReachTheEngine) {
  behave("source=" + (temp / "audio.m4a") + "\n");
  for (const std::string& url :
       {"--exec=touch " + (temp / "ran"), std::string("--batch-file=/etc/passwd"),
        std::string("file:///etc/passwd"),
        std::string("https://www.youtube.com.example/watch?v=x")}) {
    EXPECT_EQ(run(engines, url), "failed: unknown: Not a YouTube address: " + url);
    EXPECT_FALSE(fs::exists(engine() + ".args")) << url;
  }
  EXPECT_FALSE(fs::exists(temp / "ran"));
}

TEST_F(EngineRunTest, OnlyARegularFileInsideTheWorkFolderIsTheResult) {
  writeWholeFile(temp / "victim.m4a", "the user's own file");
  const std::string refused = "failed: missing_file: yt-dlp finished without a file.";
  struct Case {
    std::string conf;
    std::string expected;
  };
  // The fake reports a path of the test's choosing. Three steps up from data/work/item-1 is the
  // temp folder, so the fourth path starts with the work folder yet names the victim. The last one
  // is inside and comes back without the "/./".
  for (const auto& [conf, expected] : std::vector<Case>{
           {"printed=" + (temp / "victim.m4a"), refused},
           {"printed=/etc/passwd", refused},
           // Relative: read against whatever folder the program runs in.
           {"printed=source.m4a", refused},
           {"printed=" + work() + "/../../../victim.m4a", refused},
           {"printed=" + work(), refused},
           {"linkto=" + (temp / "victim.m4a"), refused},
           {"printed=" + work() + "/./source.m4a", work() + "/source.m4a"},
       }) {
    // A source.m4a left by an earlier case could otherwise satisfy this one.
    fs::remove_all(work());
    behave("source=" + (temp / "audio.m4a") + "\n" + conf + "\n");
    EXPECT_EQ(run(), expected) << conf;
  }
  EXPECT_EQ(readWholeFile(temp / "victim.m4a"), "the user's own file");
}

TEST_F(EngineRunTest, CancellationWinsOverTheExitCode) {
  behave("hang=1\nfail='ERROR: interrupted'\n");
  CancelSource cancel;
  // Cancelling from a progress report makes sure the engine is already running by then. The fake
  // is also set up to fail, and the expected result shows that its error text does not decide the
  // class.
  EngineProgress onProgress = [&](double, std::optional<std::string>) { cancel.cancel(); };
  auto job = [&]() -> Task<std::string> {
    try {
      co_await runEngine(engines, client, kUrl, work(), kAudioFormat, onProgress, cancel.token());
    } catch (const DownloadError& error) {
      co_return error.failureClass + ": " + error.what();
    }
    co_return "finished";
  };
  EXPECT_EQ(loop.run(job()), "cancelled: Cancelled");
}

TEST_F(EngineRunTest, ACancelledRunNeverStartsTheEngine) {
  behave("source=" + (temp / "audio.m4a") + "\n");
  CancelSource cancel;
  cancel.cancel();
  auto job = [&]() -> Task<std::string> {
    try {
      co_await runEngine(engines, client, kUrl, work(), kAudioFormat, {}, cancel.token());
    } catch (const DownloadError& error) {
      co_return error.failureClass;
    }
    co_return "finished";
  };
  EXPECT_EQ(loop.run(job()), "cancelled");
  EXPECT_FALSE(fs::exists(engine() + ".args"));
  EXPECT_FALSE(fs::exists(work()));
}

TEST_F(EngineRunTest, ACancelEndsTheWaitForAnEngineBeingInstalled) {
  // No record: the engine is looked up afresh, and the lookup does not answer
  // until the test is done.
  fs::remove(tools() + "/yt-dlp.json");
  testing::FixtureServer github;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  github.handle("GET", "/repos/yt-dlp/yt-dlp/releases/latest",
                [released](const testing::FixtureRequest&) {
                  released.wait();
                  return testing::FixtureResponse::json("{}", 503);
                });
  Endpoints::global().set({{"api.github.com", github.baseUrl()}});
  CancelSource cancel;
  auto job = [&]() -> Task<std::string> {
    Future<std::string> running =
        spawn(runEngine(engines, client, kUrl, work(), kAudioFormat, {}, cancel.token()));
    // Cancelling before the request has arrived would test a run cancelled up front instead.
    co_await testing::realWaitFor([&] { return github.requests().size() == 1; });
    cancel.cancel();
    try {
      co_await running.wait();
    } catch (const DownloadError& error) {
      co_return error.failureClass;
    }
    co_return "finished";
  };
  EXPECT_EQ(loop.run(job()), "cancelled");
  EXPECT_FALSE(fs::exists(engine() + ".args"));
  // Has to come before the next wait, which would otherwise hang on the held answer. The 503 then
  // makes the lookup throw.
  release.set_value();
  // The lookup the cancelled run left behind ends, with the loop, in the test.
  EXPECT_THROW(loop.run(engines.ensureEngine(false)), std::exception);
  // The endpoint map is shared by the whole process, so later tests would still be sent to this
  // server.
  Endpoints::global().clear();
}

}  // namespace
}  // namespace sondrel::pipeline
