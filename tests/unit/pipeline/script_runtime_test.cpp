/*
 * Drives EngineManager::ensureTools against a fixture server that answers for api.github.com and
 * github.com, and checks which runtime path comes back, what is left in the tools folder and which
 * state is reported. The fixture first puts a freshly checked engine in place, so the requests a
 * test sees come from the runtime alone. A test publishes a release record with its bytes, builds
 * a manager, calls ensure and then compares the returned text, the files and engineState. The last
 * two suites work without a host: one maps platforms to asset names, the other reads a digest out
 * of a release record.
 */
#include "core/pipeline/script_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/pipeline/engine_manager.h"
#include "core/runtime/app_loop.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/routed_hosts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"
#include "tests/unit/pipeline/engine_kit.h"

namespace sondrel::pipeline {
namespace {
namespace fs = std::filesystem;
using testing::FixtureResponse;
using testing::readWholeFile;
using testing::writeWholeFile;

const Platform kLinux{"linux", "x86_64"};
// The name looked up for kLinux. The release record and the download route must both carry it, or
// the fetch finds nothing.
constexpr const char* kAsset = "qjs-linux-x86_64";
const std::string kFailingRuntime = "#!/bin/sh\necho 'Illegal instruction' >&2\nexit 132\n";
// Prints only a blank and a line end, which must still be reported as having printed nothing.
const std::string kSilentRuntime = "#!/bin/sh\necho ' ' >&2\nexit 3\n";
// $$ is the shell's own process id, so the script ends by a signal and has no exit status to
// report.
const std::string kKilledRuntime = "#!/bin/sh\nkill -KILL $$\n";
// The literal is split after \x7f because a hex escape runs on through hex digits and would
// swallow the E. The 7 bytes and 64 zeros begin like an ELF program but hold no usable header, so
// the system refuses to start it.
const std::string kNotAProgram = std::string(
                                     "\x7f"
                                     "ELF\x02\x01\x01",
                                     7) +
                                 std::string(64, '\0');

// Gives the digest in the form the release record carries it, with the algorithm in front.
Json digestOf(const std::string& bytes) {
  return "sha256:" + sha256Hex(bytes);
}

// The members depend on each other in declaration order: routed is built from server, host from
// the path of temp, and client from host. Moving one above what it is built from would hand over
// an object that does not exist yet.
class ScriptRuntimeTest : public ::testing::Test {
 protected:
  ScriptRuntimeTest() {
    // An engine checked just now, so that only the runtime may go out.
    writeWholeFile(tools() + "/yt-dlp", "#!/bin/sh\necho 2026.11.01\n");
    // A program can only be started with its execute bit set, and owner_all includes it.
    fs::permissions(tools() + "/yt-dlp", fs::perms::owner_all);
    writeWholeFile(tools() + "/yt-dlp.json",
                   Json{{"version", "2026.11.01"}, {"checkedAt", nowMs()}}.dump());
  }
  // The digest is passed apart from the script so that a test can publish one that does not match,
  // or null for none. A second call replaces the earlier answers, which the retry test and the
  // table of failures rely on.
  void publish(const std::string& script, const Json& digest) {
    server.on("GET", runtimeReleasePath(),
              FixtureResponse::json(runtimeRelease(kAsset, digest).dump()));
    server.on("GET", runtimeDownloadPath(kAsset),
              FixtureResponse::text(script, "application/octet-stream"));
  }
  std::string tools() { return temp / "data/tools"; }
  std::string fetched() { return tools() + "/qjs"; }
  // The runtime's path, or the message it failed with.
  std::string ensure(EngineManager& manager) {
    // The coroutine reaches manager through the closure, so the closure has to outlive it. Keeping
    // it in a named local does that, as loop.run finishes the task before ensure returns.
    auto job = [&]() -> Task<std::string> {
      try {
        co_return (co_await manager.ensureTools()).qjs;
      } catch (const std::exception& error) {
        co_return std::string("failed: ") + error.what();
      }
    };
    return loop.run(job());
  }

  AppLoop loop;
  testing::ScopedFakeClock clock;
  testing::FixtureServer server;
  testing::RoutedHosts routed{{"api.github.com", "github.com"}, server};
  testing::TempFolder temp;
  testing::TestHost host{temp.path()};
  HostClient client{host};
};

TEST_F(ScriptRuntimeTest, FirstStartFetchesAndVerifiesItAndTheNextStartMakesNoRequest) {
  auto script = fakeRuntimeScript();
  publish(script, digestOf(script));
  EngineManager manager(client, kLinux);
  std::vector<RuntimeState> states;
  manager.onEngineState([&](const EngineState& state) { states.push_back(state.runtime); });

  EXPECT_EQ(ensure(manager), fetched());
  EXPECT_EQ(readWholeFile(fetched()), script);
  EXPECT_NE(fs::status(fetched()).permissions() & fs::perms::owner_exec, fs::perms::none);
  // The download is tried under this name before it becomes qjs, so a leftover would mean the last
  // step was not finished.
  EXPECT_FALSE(fs::exists(fetched() + ".new"));
  EXPECT_EQ(Json::parse(readWholeFile(tools() + "/qjs.json")),
            (Json{{"version", kPinnedRuntimeRelease}}));
  auto lookups = server.requests();
  ASSERT_FALSE(lookups.empty());
  // The release record is asked for before the download, since the digest to check the bytes
  // against comes from it.
  EXPECT_EQ(lookups.front().path, runtimeReleasePath());
  EXPECT_EQ(lookups.front().header("accept"), "application/vnd.github+json");
  // At least one report must show bytes arriving while no path is given yet: the runtime may not
  // be offered before it is complete.
  EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const RuntimeState& s) {
    return s.installing && s.received > 0 && !s.qjs;
  }));
  auto size = static_cast<std::int64_t>(script.size());
  EXPECT_EQ(manager.engineState().toJson()["runtime"], (Json{{"qjs", fetched()},
                                                             {"version", kPinnedRuntimeRelease},
                                                             {"installing", false},
                                                             {"progress", 100},
                                                             {"received", size},
                                                             {"total", size},
                                                             {"error", nullptr}}));

  // Without this the requests of the first manager would still be in the list and the check below
  // would fail.
  server.clearRequests();
  // This manager shares only the folder with the first one, so the version it reports has to come
  // from qjs.json.
  EngineManager nextStart(client, kLinux);
  EXPECT_EQ(ensure(nextStart), fetched());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(nextStart.engineState().runtime.version, kPinnedRuntimeRelease);
}

// All cases share one tools folder, each with a new manager. That works because a failure leaves
// nothing behind: a qjs kept from one case could be found by the next, which would then return a
// path instead of its error.
TEST_F(ScriptRuntimeTest, AFailureLeavesNoFileInPlaceAndShowsItsError) {
  struct Case {
    const char* name;
    std::string script;
    Json digest;
    Platform platform;
    std::string expected;
  };
  auto good = fakeRuntimeScript();
  // A digest of 64 times 'a' is well formed, so the first case fails only when the bytes are
  // compared. The scripts that cannot start are published with their true digest, which takes them
  // past that comparison to the trial start.
  for (const auto& [name, script, digest, platform, expected] : std::vector<Case>{
           {"wrong digest", good, "sha256:" + std::string(64, 'a'), kLinux,
            "checksum mismatch for https://github.com" + runtimeDownloadPath(kAsset)},
           {"missing digest", good, nullptr, kLinux,
            "GitHub publishes no SHA-256 digest for qjs-linux-x86_64"},
           {"failed start", kFailingRuntime, digestOf(kFailingRuntime), kLinux,
            "The downloaded qjs did not start: Illegal instruction\n"},
           {"silent failed start", kSilentRuntime, digestOf(kSilentRuntime), kLinux,
            "The downloaded qjs did not start: it ended with exit status 3 and printed nothing"},
           {"killed at start", kKilledRuntime, digestOf(kKilledRuntime), kLinux,
            "The downloaded qjs did not start: it was ended by a signal and printed nothing"},
           {"not a program", kNotAProgram, digestOf(kNotAProgram), kLinux,
            "The downloaded qjs did not start: could not start " + tools() +
                "/qjs.new: Exec format error"},
           {"unsupported platform", good, digestOf(good), Platform{"linux", "riscv64"},
            "QuickJS-ng publishes no build for linux riscv64"},
       }) {
    publish(script, digest);
    EngineManager manager(client, platform);
    // The thrown message and the error in the state must be the same text, prefix included.
    auto message = std::string(kRuntimeFailurePrefix) + expected;
    EXPECT_EQ(ensure(manager), "failed: " + message) << name;
    auto state = manager.engineState().runtime;
    EXPECT_EQ(state.error, message) << name;
    EXPECT_FALSE(state.qjs) << name;
    EXPECT_FALSE(state.installing) << name;
    for (auto file : {"qjs", "qjs.new", "qjs.json"})
      EXPECT_FALSE(fs::exists(tools() + "/" + file)) << name << ": " << file;
  }
}

// The copy in resources is used where it lies: its own path is returned and nothing is put into
// the tools folder.
TEST_F(ScriptRuntimeTest, OneBesideTheExecutablesWinsAndNothingIsFetched) {
  auto script = fakeRuntimeScript();
  publish(script, digestOf(script));
  placeFakeRuntime(temp / "resources/qjs");
  // Even where no build could be fetched.
  EngineManager manager(client, Platform{"linux", "riscv64"});
  EXPECT_EQ(ensure(manager), temp / "resources/qjs");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(fetched()));
  EXPECT_EQ(manager.engineState().runtime.qjs, temp / "resources/qjs");
  EXPECT_FALSE(manager.engineState().runtime.error);
}

// Both calls go to the same manager, so a failure may not be remembered as the final answer, and
// the later success has to clear the error.
TEST_F(ScriptRuntimeTest, AFailedFetchIsTriedAgainByTheNextCall) {
  auto script = fakeRuntimeScript();
  publish(script, "sha256:" + std::string(64, 'a'));
  EngineManager manager(client, kLinux);
  // With a start position of 0, rfind can match only at the very beginning, so this asks whether
  // the text starts with "failed: ".
  EXPECT_EQ(ensure(manager).rfind("failed: ", 0), 0u);
  publish(script, digestOf(script));
  EXPECT_EQ(ensure(manager), fetched());
  EXPECT_FALSE(manager.engineState().runtime.error);
}

// The recorded v0.10.0 is not the pinned release, so a fetch is attempted and gets the 503. The
// call still returns the old path instead of throwing; the failure shows only in the state's
// error, next to the version that is really in place.
TEST_F(ScriptRuntimeTest, AnEarlierPinKeepsWorkingWhenTheNewOneCannotBeFetched) {
  placeFakeRuntime(fetched());
  writeWholeFile(tools() + "/qjs.json", Json{{"version", "v0.10.0"}}.dump());
  server.on("GET", runtimeReleasePath(), FixtureResponse::json("{}", 503));
  EngineManager manager(client, kLinux);
  EXPECT_EQ(ensure(manager), fetched());
  auto state = manager.engineState().runtime;
  EXPECT_EQ(state.version, "v0.10.0");
  EXPECT_EQ(state.error, std::string(kRuntimeFailurePrefix) + "HTTP 503 for api.github.com");
  EXPECT_EQ(readWholeFile(fetched()), fakeRuntimeScript());
}

TEST(RuntimeAsset, LinuxOnX86AndArmIsPublished) {
  struct Case {
    Platform platform;
    std::optional<std::string> expected;
  };
  // Windows on x86_64 has a build too, with .exe in its name. The aarch64 build is for Linux only,
  // and a platform without one gives nullopt, not an exception.
  for (const auto& [platform, expected] : std::vector<Case>{
           {{"linux", "x86_64"}, "qjs-linux-x86_64"},
           {{"linux", "aarch64"}, "qjs-linux-aarch64"},
           {{"linux", "riscv64"}, std::nullopt},
           {{"windows", "x86_64"}, "qjs-windows-x86_64.exe"},
           {{"windows", "aarch64"}, std::nullopt},
           {{"darwin", "aarch64"}, std::nullopt},
       }) {
    EXPECT_EQ(runtimeAsset(platform), expected) << platform.system << " " << platform.machine;
  }
}

TEST(PublishedDigest, OnlyTheNamedAssetsSha256Counts) {
  const std::string hex(64, 'b');
  struct Case {
    const char* name;
    Json release;
    std::string expected;  // the digest, or the failure
  };
  // An accepted digest comes back without its "sha256:" and in lower case, so 64 times 'B' gives
  // 64 times 'b'. The asset name has to match as a whole: the -debug asset does not count for the
  // shorter name. A record without an asset list, such as an error answer, is treated like a
  // release that lacks the asset.
  for (const auto& [name, release, expected] : std::vector<Case>{
           {"digest", runtimeRelease(kAsset, "sha256:" + hex), hex},
           {"upper-case digest", runtimeRelease(kAsset, "sha256:" + std::string(64, 'B')), hex},
           {"other algorithm", runtimeRelease(kAsset, "sha512:" + hex),
            "failed: GitHub publishes no SHA-256 digest for qjs-linux-x86_64"},
           {"short digest", runtimeRelease(kAsset, "sha256:abc"),
            "failed: GitHub publishes no SHA-256 digest for qjs-linux-x86_64"},
           {"digest not text", runtimeRelease(kAsset, 12),
            "failed: GitHub publishes no SHA-256 digest for qjs-linux-x86_64"},
           {"only a longer name", runtimeRelease("qjs-linux-x86_64-debug", "sha256:" + hex),
            "failed: QuickJS-ng v0.17.0 has no qjs-linux-x86_64"},
           {"no assets", Json{{"message", "Not Found"}},
            "failed: QuickJS-ng v0.17.0 has no qjs-linux-x86_64"},
       }) {
    std::string answer;
    try {
      answer = publishedDigest(release, kAsset, "v0.17.0");
    } catch (const std::exception& error) {
      answer = std::string("failed: ") + error.what();
    }
    EXPECT_EQ(answer, expected) << name;
  }
}

}  // namespace
}  // namespace sondrel::pipeline
