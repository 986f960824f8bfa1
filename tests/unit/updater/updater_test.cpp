/*
 * Runs the updater against a local server and a small installed program in a temporary folder. The
 * fixture packs and signs a release, serves it with its manifest, and drives the updater's
 * coroutines on an app loop; the tests then look at the messages, at what the installed program
 * prints and at the folders left beside it. An update goes through check, download and install in
 * that order, and a later start clears away the previous version. RestartTest puts a real
 * executable in place of the installed script, to cover the restart as well.
 */
#include "app_shell/updater/updater.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/runtime/app_loop.h"
#include "core/runtime/json.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"
#include "tests/unit/updater/update_kit.h"

namespace sondrel::updater {
namespace {
namespace fs = std::filesystem;
using testing::commandOutput;
using testing::FixtureResponse;
using testing::PackageEntry;
using testing::readWholeFile;
using testing::shellQuoted;
using testing::SignOptions;
using testing::TempFolder;
using testing::versionScript;
using testing::writeWholeFile;

// The order matters: tests change or remove the program as the entry at index 1. The data file
// shows whether the folder was replaced as a whole and not just the program.
std::vector<PackageEntry> releaseEntries(const std::string& version) {
  return {PackageEntry::folder("./"), PackageEntry::program("./sondrel", versionScript(version)),
          PackageEntry::file("./data.txt", "data of " + version)};
}

class UpdaterTest : public ::testing::Test {
 protected:
  // Sets up version 0.2.1 as installed, with a config that can update; tests that need a refusal
  // change a copy of it.
  UpdaterTest() : key(folder.path()) {
    fs::create_directories(installed);
    writeWholeFile(installed + "/sondrel", versionScript("0.2.1"));
    fs::permissions(installed + "/sondrel", fs::perms::owner_all, fs::perm_options::add);
    writeWholeFile(installed + "/data.txt", "data of 0.2.1");
    config.manifestUrl = server.baseUrl() + "/downloads/latest.json";
    config.publicKey = key.publicKeyText();
    config.currentVersion = "0.2.1";
    config.programPath = installed + "/sondrel";
  }

  // Serves a manifest offering `version` with a package of `entries`, signed
  // by the test key.
  void publish(const std::string& version, const std::vector<PackageEntry>& entries,
               const SignOptions& sign = {}) {
    testing::writeTarGz(package, entries);
    publishFile(version, sign);
  }
  // Signs and serves whatever bytes the package file holds now, so a test can write something that
  // is no archive and still have it pass the signature check.
  void publishFile(const std::string& version, const SignOptions& sign = {}) {
    auto signature = key.sign(package, sign);
    Json manifest = {{"version", version},
                     {"platforms",
                      {{thisPlatform(),
                        {{"url", server.baseUrl() + "/downloads/package.tar.gz"},
                         {"signature", testing::base64(signature)}}}}}};
    // Without a stated size the manifest has no such field, which is how most tests here run.
    if (manifestSize) manifest["platforms"][thisPlatform()]["size"] = *manifestSize;
    server.on("GET", "/downloads/latest.json", FixtureResponse::json(manifest.dump()));
    // The package is read now and kept in the handler, so later changes to the file are not served
    // until it is published again.
    server.handle("GET", "/downloads/package.tar.gz", [content = readWholeFile(package)](auto& r) {
      return FixtureResponse::file(r, content);
    });
  }

  // Runs the task to its end and turns its outcome into text, so that a test can compare success
  // and failure alike with one string.
  std::string failure(Task<void> task) {
    try {
      loop.run(std::move(task));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no failure";
  }
  // The task refers to the updater, which must therefore outlive it; callers run it to the end at
  // once.
  Task<void> downloadAndInstall(Updater& updater) {
    co_await updater.check();
    co_await updater.download();
    co_await updater.install();
  }

  std::string runInstalled() { return commandOutput(shellQuoted(installed + "/sondrel") + " a b"); }
  std::vector<std::string> besideInstalled() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(installed).parent_path()))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are built in this order and destroyed in reverse: the key, host and paths need the
  // folder first, and it is removed only after they are gone.
  TempFolder folder;
  testing::SigningKey key;
  AppLoop loop;
  testing::FixtureServer server;
  testing::TestHost host{folder / "host"};
  // The last folder must be named sondrel, since a program folder of another name is not updated.
  std::string installed = folder / "prefix/lib/sondrel";
  std::string package = folder / "package.tar.gz";
  UpdaterConfig config;
  std::optional<std::int64_t> manifestSize;  // the package size the manifest states
};

TEST_F(UpdaterTest, OffersOnlyANewerVersion) {
  // One updater makes all the checks, so an offer of 0.2.10 must also give way to none once the
  // manifest goes back to 0.2.1.
  Updater updater(host, config);
  for (const auto& [version, expected] : std::vector<std::pair<std::string, std::string>>{
           {"0.3.0", "0.3.0"}, {"0.2.10", "0.2.10"}, {"0.2.1", "none"}, {"0.2.0", "none"}}) {
    publish(version, releaseEntries(version));
    auto found = loop.run(updater.check());
    EXPECT_EQ(found ? found->version : "none", expected) << version;
    if (found) EXPECT_EQ(found->current, "0.2.1");
  }
}

TEST_F(UpdaterTest, AFailedCheckSaysWhy) {
  Updater updater(host, config);
  server.on("GET", "/downloads/latest.json", FixtureResponse::text("<html>busy</html>"));
  // failure() takes a task without a result, so a small coroutine wraps check(). Its captures live
  // in the temporary lambda, which lasts until the whole expression ends and thus until the loop
  // has finished.
  EXPECT_EQ(failure([&]() -> Task<void> { co_await updater.check(); }()),
            "the update manifest is not JSON");
  // The body is valid JSON this time, so the message has to come from the status.
  server.on("GET", "/downloads/latest.json", FixtureResponse::json("{}", 404));
  EXPECT_EQ(failure([&]() -> Task<void> { co_await updater.check(); }()),
            "HTTP 404 for 127.0.0.1:" + std::to_string(server.port()));
}

TEST_F(UpdaterTest, OnlyAnInstalledCopyWithAKeyUpdatesItself) {
  publish("0.3.0", releaseEntries("0.3.0"));
  auto buildFolder = folder / "build/bin";
  fs::create_directories(buildFolder);
  struct Case {
    const char* name;
    std::string programPath;
    std::string key;
  };
  for (const auto& item : std::vector<Case>{
           {"a build folder", buildFolder + "/sondrel", config.publicKey},
           {"a program folder of another name", folder / "prefix/lib/other/sondrel",
            config.publicKey},
           {"a build without a key", config.programPath, ""},
       }) {
    auto changed = config;
    changed.programPath = item.programPath;
    changed.publicKey = item.key;
    Updater updater(host, changed);
    EXPECT_FALSE(loop.run(updater.check())) << item.name;
  }
  // The refusal comes before any request: the manifest, which does offer a newer version, was
  // never fetched.
  EXPECT_EQ(server.count("GET", "/downloads/latest.json"), 0u);
}

TEST_F(UpdaterTest, ADownloadThatDoesNotVerifyKeepsNothing) {
  publish("0.3.0", releaseEntries("0.3.0"));
  auto tampered = readWholeFile(package);
  // Flips one bit after signing. The length stays the same, so only the signature can tell the two
  // packages apart.
  tampered[tampered.size() / 2] ^= 0x20;
  server.handle("GET", "/downloads/package.tar.gz",
                [tampered](auto& r) { return FixtureResponse::file(r, tampered); });
  Updater updater(host, config);
  ASSERT_TRUE(loop.run(updater.check()));
  EXPECT_EQ(failure([&]() -> Task<void> { co_await updater.download(); }()),
            "the update package does not match its signature");
  EXPECT_TRUE(fs::is_empty(folder / "host/data/work/update"));
  // A failed download must not count as one, so install has nothing to work on.
  EXPECT_EQ(failure(updater.install()), "no update has been downloaded to install");
  EXPECT_EQ(runInstalled(), "sondrel 0.2.1 a b\n");
}

// A package is not taken in whole before its signature is checked: it may
// not grow beyond the size the manifest states.
TEST_F(UpdaterTest, APackageLargerThanTheManifestSaysIsRefusedAsItComes) {
  // Written once just to learn its size; publish() below packs the same entries again.
  testing::writeTarGz(package, releaseEntries("0.3.0"));
  auto size = static_cast<std::int64_t>(fs::file_size(package));
  for (auto [stated, expected] : std::vector<std::pair<std::int64_t, std::string>>{
           {size - 1, server.baseUrl() + "/downloads/package.tar.gz is larger than the " +
                          std::to_string(size - 1) + " bytes expected"},
           {size, "no failure"}}) {
    SCOPED_TRACE(stated);
    manifestSize = stated;
    publish("0.3.0", releaseEntries("0.3.0"));
    Updater updater(host, config);
    ASSERT_TRUE(loop.run(updater.check()));
    EXPECT_EQ(failure([&]() -> Task<void> { co_await updater.download(); }()), expected);
  }
}

TEST_F(UpdaterTest, InstallsBesideAndKeepsThePreviousVersionUntilTheNewOneRuns) {
  publish("0.3.0", releaseEntries("0.3.0"));
  Updater updater(host, config);
  loop.run(downloadAndInstall(updater));
  EXPECT_EQ(runInstalled(), "sondrel 0.3.0 a b\n");
  EXPECT_EQ(readWholeFile(installed + "/data.txt"), "data of 0.3.0");
  EXPECT_EQ(readWholeFile(installed + ".old/data.txt"), "data of 0.2.1");
  EXPECT_EQ(besideInstalled(), (std::vector<std::string>{"sondrel", "sondrel.old"}));

  // A new updater stands for the next start of the program; finishStart() is what removes the .old
  // folder.
  Updater afterRestart(host, config);
  loop.run(afterRestart.finishStart());
  EXPECT_EQ(besideInstalled(), std::vector<std::string>{"sondrel"});
}

TEST_F(UpdaterTest, AnInterruptedInstallLeavesTheOldVersionStarting) {
  auto failingExchange = [](const std::string&, const std::string&) -> bool {
    throw HostError("exchange failed");
  };
  // Answering false, unlike throwing, means that folders cannot be exchanged here, which sends the
  // updater on to two renames.
  auto noExchange = [](const std::string&, const std::string&) { return false; };
  // Fails the first rename to a name ending in `suffix`.
  auto failRenameTo = [](std::string suffix) {
    // std::function copies the lambda, so the flag is shared between the copies. Only the first
    // matching rename fails; the later one that puts the old folder back must go through.
    auto failed = std::make_shared<bool>(false);
    return [suffix, failed](const std::string& from, const std::string& to) {
      if (!*failed && to.ends_with(suffix)) {
        *failed = true;
        throw HostError("rename failed");
      }
      FolderMoves::system().rename(from, to);
    };
  };
  auto systemMoves = FolderMoves::system();
  struct Case {
    const char* name;
    // Kept as a function and called in the loop, because each case overwrites the same package
    // file and server answers.
    std::function<void()> publish;
    FolderMoves moves;
    std::string expected;
  };
  auto escaping = releaseEntries("0.3.0");
  // Comes last, so sound entries precede the refused one and their unpacked files have to be
  // cleared away too.
  escaping.push_back(PackageEntry::file("../escaped", "x"));
  auto withoutProgram = releaseEntries("0.3.0");
  withoutProgram.erase(withoutProgram.begin() + 1);
  std::vector<Case> cases{
      {"the unpack fails on a damaged package",
       [&] {
         writeWholeFile(package, "signed, but no archive");
         publishFile("0.3.0");
       },
       systemMoves, "the update package is damaged: "},
      {"the unpack refuses a path", [&] { publish("0.3.0", escaping); }, systemMoves,
       "the update package has a path outside its folder: ../escaped"},
      {"the package lacks the program", [&] { publish("0.3.0", withoutProgram); }, systemMoves,
       "the update package holds no sondrel program"},
      {"the swap fails",
       [&] { publish("0.3.0", releaseEntries("0.3.0")); },
       {failingExchange, systemMoves.rename},
       "exchange failed"},
      {"the swap's second step fails",
       [&] { publish("0.3.0", releaseEntries("0.3.0")); },
       {systemMoves.exchange, failRenameTo(".old")},
       "rename failed"},
      {"the swap by two renames fails halfway",
       [&] { publish("0.3.0", releaseEntries("0.3.0")); },
       {noExchange, failRenameTo("/sondrel")},
       "rename failed"},
  };
  for (const auto& item : cases) {
    item.publish();
    Updater updater(host, config, item.moves);
    auto message = failure(downloadAndInstall(updater));
    // Only the beginning is compared, as the message for a damaged package goes on with a detail.
    EXPECT_EQ(message.substr(0, item.expected.size()), item.expected) << item.name;
    EXPECT_EQ(runInstalled(), "sondrel 0.2.1 a b\n") << item.name;
    EXPECT_EQ(readWholeFile(installed + "/data.txt"), "data of 0.2.1") << item.name;
    EXPECT_EQ(besideInstalled(), std::vector<std::string>{"sondrel"}) << item.name;
    // This is where ../escaped would land if unpacked from a folder beside the installed one.
    EXPECT_FALSE(fs::exists(folder / "prefix/lib/escaped")) << item.name;
  }
}

TEST_F(UpdaterTest, AFailedInstallMayBeTriedAgain) {
  publish("0.3.0", releaseEntries("0.3.0"));
  int exchanges = 0;
  auto moves = FolderMoves::system();
  moves.exchange = [&exchanges](const std::string& a, const std::string& b) {
    // Only the first exchange fails. The second install() runs without another download, so the
    // failed one must have left the downloaded package usable.
    if (++exchanges == 1) throw HostError("busy");
    return FolderMoves::system().exchange(a, b);
  };
  Updater updater(host, config, moves);
  EXPECT_EQ(failure(downloadAndInstall(updater)), "busy");
  loop.run(updater.install());
  EXPECT_EQ(runInstalled(), "sondrel 0.3.0 a b\n");
}

// The probe plays the installed program: it updates itself and restarts.
class RestartTest : public UpdaterTest {
 protected:
  RestartTest() {
    // The base constructor has already made the folder and its script; the script is replaced
    // here, while data.txt stays.
    fs::copy_file(UPDATE_PROBE, installed + "/sondrel", fs::copy_options::overwrite_existing);
  }

  std::string runProbe(const std::string& prefix = "") {
    // The variables stand before the prefix, so a command such as setpriv receives them and hands
    // them on to the program. Errors are joined to the output so that tests can compare both.
    return commandOutput("UPDATE_PROBE_ROOT=" + shellQuoted(folder / "host") +
                         " UPDATE_PROBE_MANIFEST=" + shellQuoted(config.manifestUrl) +
                         " UPDATE_PROBE_KEY=" + shellQuoted(config.publicKey) + " " + prefix +
                         shellQuoted(installed + "/sondrel") + " --open 'two words' 2>&1");
  }
};

TEST_F(RestartTest, TheRestartedProgramIsTheNewVersionWithTheSameArgumentsAndNoOpenFiles) {
  auto entries = releaseEntries("0.3.0");
  // Runs in the restarted process and counts its open descriptors whose path contains held-open;
  // the final 0 in the expected output means none outlived the restart.
  entries[1].content += "ls -l /proc/$$/fd | grep -c held-open\n";
  publish("0.3.0", entries);
  EXPECT_EQ(runProbe(), "found 0.3.0\ninstalled\nsondrel 0.3.0 --open two words\n0\n");
  EXPECT_EQ(besideInstalled(), (std::vector<std::string>{"sondrel", "sondrel.old"}));
}

TEST_F(RestartTest, ANewVersionThatCannotStartIsPutBack) {
  auto broken = releaseEntries("0.3.0");
  // The file is present, so the install succeeds; with neither a #! line nor a binary format, it
  // fails only when the system is asked to execute it.
  broken[1] = PackageEntry::program("./sondrel", "not a program");
  publish("0.3.0", broken);
  // Read before the update, to show afterwards that the very same program is back.
  auto probe = readWholeFile(installed + "/sondrel");
  EXPECT_EQ(runProbe(),
            "found 0.3.0\ninstalled\nerror: the new version cannot start: Exec format error\n");
  EXPECT_EQ(readWholeFile(installed + "/sondrel"), probe);
  EXPECT_EQ(besideInstalled(), std::vector<std::string>{"sondrel"});
}

TEST_F(RestartTest, AnInstallTheUserCannotWriteOffersNothing) {
  publish("0.3.0", releaseEntries("0.3.0"));
  std::string prefix;
  if (::geteuid() == 0) {
    // Root writes anywhere: run as nobody, who may read the folders only.
    for (auto path = fs::path(installed); path != fs::path(folder.path()).parent_path();
         path = path.parent_path())
      fs::permissions(path, fs::perms(0755));
    // Changes user and group and drops the extra groups, so that no right of root's is left for
    // writing to the folders.
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  } else {
    fs::permissions(installed, fs::perms(0555));
  }
  EXPECT_EQ(runProbe(prefix), "none\n");
  EXPECT_EQ(server.count("GET", "/downloads/latest.json"), 0u);
  // Gives the owner write access again, without which the files inside could not be deleted with
  // the temporary folder.
  fs::permissions(installed, fs::perms(0755));
}

}  // namespace
}  // namespace sondrel::updater
