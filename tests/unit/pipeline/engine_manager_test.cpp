/*
 * Runs the engine manager against a local server and a temporary folder, covering first install,
 * the daily recheck, updates and their failures. Tests publish a release, optionally put an older
 * engine with its record in place, then drive ensureEngine to its end on the loop. They judge the
 * outcome by the manager's state, the files in the tools folder and the requests the server
 * counted. The last tests check the checksum list and the per-system names without a server.
 */
#include "core/pipeline/engine_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/runtime/app_loop.h"
#include "core/runtime/endpoints.h"
#include "core/runtime/path_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"
#include "tests/unit/pipeline/engine_kit.h"

namespace sondrel::pipeline {
namespace {
using testing::FixtureResponse;
using testing::readWholeFile;
using testing::writeWholeFile;

constexpr const char* kLatestPath = "/repos/yt-dlp/yt-dlp/releases/latest";

// The "broken engine" line goes to stderr even when the script exits with 0, so output there alone
// must not count as a failed start. Only a nonzero exit code makes the text appear in an error.
std::string engineScript(const std::string& version, int exitCode = 0) {
  return "#!/bin/sh\necho " + version + "\necho 'broken engine' >&2\nexit " +
         std::to_string(exitCode) + "\n";
}

// Members are declared in order of need: the host takes the temporary folder, the client the host,
// and the manager the client. The constructor body runs once they all exist, so the server's
// address is known when the endpoints are set.
class EngineManagerTest : public ::testing::Test {
 protected:
  EngineManagerTest() {
    // The manager goes on naming the public hosts, and this table sends those requests to the
    // fixture server. It is shared by the whole process, so the destructor clears it before the
    // server goes away.
    Endpoints::global().set(
        {{"api.github.com", server.baseUrl()}, {"github.com", server.baseUrl()}});
    // The runtime ships beside the executables here: only the engine is fetched.
    placeFakeRuntime(temp / "resources/qjs");
    // Collects the states as they are reported, since progress during an install can't be seen
    // from the final state.
    manager.onEngineState([this](const EngineState& state) { states.push_back(state); });
  }
  ~EngineManagerTest() override { Endpoints::global().clear(); }

  std::string releasePath(const std::string& tag, const std::string& file) {
    return "/yt-dlp/yt-dlp/releases/download/" + tag + "/" + file;
  }
  // Publishes a release whose asset is `script`; `listedSum` overrides the
  // checksum the list gives for it.
  void publish(const std::string& tag, const std::string& script,
               std::optional<std::string> listedSum = std::nullopt) {
    server.on("GET", kLatestPath, FixtureResponse::json(R"({"tag_name":")" + tag + R"("})"));
    publishFiles(tag, script, listedSum);
  }
  // Serves a release's files without touching the answer for the latest release, so a test can
  // break the lookup and still offer a download.
  void publishFiles(const std::string& tag, const std::string& script,
                    std::optional<std::string> listedSum = std::nullopt) {
    // The first line belongs to another asset, so the manager has to find its own by name. By
    // default the sum is computed from the script and therefore matches.
    auto sums = "0000  yt-dlp.exe\n" + listedSum.value_or(sha256Hex(script)) + "  yt-dlp_linux\n";
    server.on("GET", releasePath(tag, "SHA2-256SUMS"), FixtureResponse::text(sums, "text/plain"));
    server.on("GET", releasePath(tag, "yt-dlp_linux"),
              FixtureResponse::text(script, "application/octet-stream"));
  }
  // An installed engine whose record was checked `hoursAgo`.
  void installed(const std::string& version, double hoursAgo) {
    writeWholeFile(tools() + "/yt-dlp", engineScript(version));
    std::filesystem::permissions(tools() + "/yt-dlp", std::filesystem::perms::owner_all);
    // Ages are given in hours and stored in milliseconds: 23 hours ago is nowMs() - 82'800'000.
    Json record{{"version", version}, {"checkedAt", nowMs() - hoursAgo * 3'600'000}};
    writeWholeFile(tools() + "/yt-dlp.json", record.dump());
  }
  std::string tools() { return temp / "data/tools"; }
  std::string ensure(bool force = false) { return loop.run(manager.ensureEngine(force)); }
  // Counts requests for the latest release, which tells a recheck from a run that relied on the
  // record.
  std::size_t lookups() { return server.count("GET", kLatestPath); }
  std::size_t assetDownloads(const std::string& tag) {
    return server.count("GET", releasePath(tag, "yt-dlp_linux"));
  }

  AppLoop loop;
  testing::ScopedFakeClock clock;
  testing::FixtureServer server;
  testing::TempFolder temp;
  testing::TestHost host{temp.path()};
  HostClient client{host};
  EngineManager manager{client};
  std::vector<EngineState> states;
};

TEST_F(EngineManagerTest, FirstInstallShowsProgressAndWritesTheRecord) {
  publish("2026.11.01", engineScript("2026.11.01"));
  EXPECT_EQ(ensure(), tools() + "/yt-dlp");
  // The setup screen shows before anything else happens to the engine.
  auto first = std::find_if(states.begin(), states.end(), [](const EngineState& s) {
    return s.installing || s.ytdlp || s.error;
  });
  ASSERT_NE(first, states.end());
  EXPECT_TRUE(first->installing);
  EXPECT_FALSE(first->ytdlp);
  EXPECT_TRUE(std::any_of(states.begin(), states.end(),
                          [](const EngineState& s) { return s.installing && s.received > 0; }));
  auto final = manager.engineState();
  EXPECT_EQ(final.ytdlp, tools() + "/yt-dlp");
  EXPECT_EQ(final.version, "2026.11.01");
  EXPECT_FALSE(final.installing);
  EXPECT_EQ(final.progress, 100);
  auto record = Json::parse(readWholeFile(tools() + "/yt-dlp.json"));
  // In an object sorted by key, checkedAt would come first. This pins both the order in which the
  // record is written and that Json keeps it.
  EXPECT_EQ(record.begin().key(), "version");
  EXPECT_EQ(record["version"], "2026.11.01");
  EXPECT_EQ(record["checkedAt"], nowMs());
  // The download is gone under its temporary name once it has been moved into place.
  EXPECT_FALSE(std::filesystem::exists(tools() + "/yt-dlp.new"));
  // A second call shares the finished run.
  ensure();
  EXPECT_EQ(lookups(), 1u);
}

TEST_F(EngineManagerTest, RecheckOnlyAfterADay) {
  struct Case {
    double hoursAgo;
    std::size_t expectedLookups;
  };
  // The two ages sit on either side of 24 hours. At 25 hours the lookup happens, but the latest
  // version equals the installed one, so nothing is downloaded.
  for (auto [hoursAgo, expected] : {Case{23, 0}, Case{25, 1}}) {
    // The server lives for the whole test, so the requests of the previous round must be forgotten
    // before counting.
    server.clearRequests();
    publish("2026.11.01", engineScript("2026.11.01"));
    installed("2026.11.01", hoursAgo);
    // A manager shares its finished run with later calls, so each round needs a new one to look at
    // the record again.
    EngineManager fresh(client);
    EXPECT_EQ(loop.run(fresh.ensureEngine()), tools() + "/yt-dlp");
    EXPECT_EQ(lookups(), expected) << hoursAgo << " hours";
    EXPECT_EQ(assetDownloads("2026.11.01"), 0u);
  }
}

// A failed lookup keeps the installed version but renews checkedAt. The next lookup is then a day
// away instead of being repeated at each start.
TEST_F(EngineManagerTest, OfflineLookupRewritesTheRecordWithoutDownloading) {
  server.on("GET", kLatestPath, FixtureResponse::json("{}", 404));
  installed("2026.10.01", 30);
  ensure();
  auto record = Json::parse(readWholeFile(tools() + "/yt-dlp.json"));
  EXPECT_EQ(record["version"], "2026.10.01");
  EXPECT_EQ(record["checkedAt"], nowMs());
  EXPECT_EQ(manager.engineState().version, "2026.10.01");
  EXPECT_EQ(server.count("GET", releasePath("2026.10.21", "SHA2-256SUMS")), 0u);
}

TEST_F(EngineManagerTest, WithoutEngineAndLookupThePinnedReleaseIsInstalled) {
  // The lookup answers, but with a body that can't be parsed. That must lead to the pinned release
  // just as an unreachable server would.
  server.on("GET", kLatestPath, FixtureResponse::json("not json"));
  publishFiles(kPinnedEngineRelease, engineScript(kPinnedEngineRelease));
  ensure();
  EXPECT_EQ(manager.engineState().version, kPinnedEngineRelease);
}

// The new engine has to pass its checksum and a trial start before it replaces the old one. When
// either fails, the call still returns the old engine's path and the error is only shown in the
// state.
TEST_F(EngineManagerTest, AFailedUpdateKeepsTheOldEngineAndShowsTheError) {
  struct Case {
    const char* name;
    std::string script;
    std::optional<std::string> listedSum;
    std::string expectedError;
  };
  // The first case lists a wrong sum for a working script. The second has a correct sum but exits
  // with 3, so only the trial start can reject it; its message ends with the line break the script
  // printed.
  for (const auto& [name, script, listedSum, expectedError] : std::vector<Case>{
           {"checksum", engineScript("2026.12.01"), std::string(64, 'a'),
            "checksum mismatch for https://github.com/yt-dlp/yt-dlp/releases/download/"
            "2026.12.01/yt-dlp_linux"},
           {"start test", engineScript("2026.12.01", 3), std::nullopt,
            "The downloaded yt-dlp did not start: broken engine\n"},
       }) {
    publish("2026.12.01", script, listedSum);
    // A record 30 hours old is past the daily limit, so the update is attempted.
    installed("2026.10.01", 30);
    EngineManager fresh(client);
    EXPECT_EQ(loop.run(fresh.ensureEngine()), tools() + "/yt-dlp") << name;
    EXPECT_EQ(fresh.engineState().error, expectedError) << name;
    EXPECT_EQ(fresh.engineState().version, "2026.10.01") << name;
    EXPECT_FALSE(fresh.engineState().installing);
    // Comparing the bytes shows that the file itself was left alone, not just the version reported
    // for it.
    EXPECT_EQ(readWholeFile(tools() + "/yt-dlp"), engineScript("2026.10.01")) << name;
  }
}

// With no older engine to fall back on, the failure reaches the caller as an exception. Unlike a
// finished run it is not kept: the same manager tries again on the next call and clears the error.
TEST_F(EngineManagerTest, FirstInstallFailureFailsAndIsNotShared) {
  publish("2026.11.01", engineScript("2026.11.01"), std::string(64, 'b'));
  EXPECT_THROW(ensure(), std::exception);
  EXPECT_TRUE(manager.engineState().error.has_value());
  EXPECT_FALSE(manager.engineState().ytdlp);
  publish("2026.11.01", engineScript("2026.11.01"));
  EXPECT_EQ(ensure(), tools() + "/yt-dlp");
  EXPECT_FALSE(manager.engineState().error);
}

TEST_F(EngineManagerTest, MissingAssetInTheChecksumList) {
  server.on("GET", kLatestPath, FixtureResponse::json(R"({"tag_name":"2026.11.01"})"));
  // One name differs only in case and the other only by its ending, and neither may stand in for
  // the asset.
  server.on("GET", releasePath("2026.11.01", "SHA2-256SUMS"),
            FixtureResponse::text("abc  YT-DLP_LINUX\nabc  yt-dlp_linux.zip\n", "text/plain"));
  try {
    ensure();
    FAIL() << "installed without a checksum";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "No checksum for yt-dlp_linux in yt-dlp 2026.11.01");
  }
}

// An engine file without a readable record has no known version, so the latest release is
// installed over it.
TEST_F(EngineManagerTest, ADamagedRecordCountsAsNone) {
  publish("2026.11.01", engineScript("2026.11.01"));
  writeWholeFile(tools() + "/yt-dlp", engineScript("old"));
  writeWholeFile(tools() + "/yt-dlp.json", "{not json");
  ensure();
  EXPECT_EQ(manager.engineState().version, "2026.11.01");
}

TEST(ChecksumList, TheAssetMustMatchExactly) {
  // Extra spaces around the fields are ignored, while the second name begins with the wanted one
  // and must not match it.
  std::string list = "  aaa   yt-dlp_linux  \nbbb yt-dlp_linux_aarch64\n";
  EXPECT_EQ(checksumFor(list, "yt-dlp_linux"), "aaa");
  EXPECT_EQ(checksumFor(list, "yt-dlp_macos"), std::nullopt);
  EXPECT_EQ(checksumFor("ccc yt-dlp_linux_armv7l\n", "yt-dlp_linux"), std::nullopt);
}

// Each system gets its own engine build, and Windows programs their ".exe".
TEST(PlatformTools, AssetAndFileNamesFollowTheSystem) {
  struct Case {
    Platform platform;
    const char* asset;
    const char* engine;
    const char* shippedRuntime;
    const char* fetchedRuntime;
  };
  Dirs dirs{"D", "D/tools", "P", std::nullopt, "W"};
  // The shipped runtime is looked for in the program folder "P", and the fetched one beside the
  // engine in "D/tools". Both Linux machines use the same asset name. On Windows the programs end
  // in .exe but the record files keep their names.
  for (const auto& [platform, asset, engine, shipped, fetched] : std::vector<Case>{
           {{"linux", "x86_64"}, "yt-dlp_linux", "yt-dlp", "qjs", "qjs"},
           {{"linux", "aarch64"}, "yt-dlp_linux", "yt-dlp", "qjs", "qjs"},
           {{"darwin", "aarch64"}, "yt-dlp_macos", "yt-dlp", "qjs", "qjs"},
           {{"windows", "x86_64"}, "yt-dlp.exe", "yt-dlp.exe", "qjs.exe", "qjs.exe"},
       }) {
    SCOPED_TRACE(platform.system + " " + platform.machine);
    EXPECT_EQ(engineAsset(platform), asset);
    auto paths = toolPathsFor(dirs, platform);
    // Building the expected path with the same join keeps the test independent of the separator it
    // uses.
    EXPECT_EQ(paths.ytdlp, paths::join({"D/tools", engine}));
    EXPECT_EQ(paths.qjs, paths::join({"P", shipped}));
    EXPECT_EQ(paths.fetchedQjs, paths::join({"D/tools", fetched}));
    EXPECT_EQ(paths.record, paths::join({"D/tools", "yt-dlp.json"}));
    EXPECT_EQ(paths.qjsRecord, paths::join({"D/tools", "qjs.json"}));
  }
}

}  // namespace
}  // namespace sondrel::pipeline
