/*
 * Checks how SettingsStore loads, patches and saves the record in data/settings.json, and how
 * SettingsView and clampConcurrency treat single values. Loading lays the file's keys over the
 * defaults and applies the download folder from the environment. Saving checks a patch and merges
 * it into the record in memory, while the write itself comes later, so a test has to flush before
 * it reads the file. Writes go through TestHost, which counts them and can be told to fail.
 */
#include "core/pipeline/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "core/runtime/app_loop.h"
#include "core/runtime/path_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel::pipeline {
namespace {
using testing::readWholeFile;
using testing::TempFolder;
using testing::TestHost;
using testing::writeWholeFile;

// The store is built along with the fixture but looks at the file, the environment and the host's
// folders only when load() runs. A test can therefore still prepare these in its body, as long as
// it does so before loading.
class SettingsTest : public ::testing::Test {
 protected:
  // Reads what is on disk, not the store's record, and throws when the file is missing or is not
  // JSON.
  Json fileJson() { return Json::parse(readWholeFile(temp / "data/settings.json")); }
  Settings load() { return loop.run(store.loadSettings()); }
  // Flushes so that fileJson() sees the change at once. A refused patch throws before the flush.
  // Tests about joining several saves into one write must call the store directly.
  Settings save(Json patch) {
    auto saved = loop.run(store.saveSettings(std::move(patch)));
    loop.run(store.flush());
    return saved;
  }

  AppLoop loop;
  testing::ScopedFakeClock clock;
  TempFolder temp;
  TestHost host{temp.path(), temp / "Music"};
  SettingsStore store{host};
};

TEST_F(SettingsTest, DefaultsWithoutAFile) {
  auto settings = load();
  EXPECT_EQ(settings["downloadDir"], paths::join({temp / "Music", "Sondrel"}));
  EXPECT_EQ(settings["concurrency"], 3);
  EXPECT_EQ(settings["format"], "mp3");
  EXPECT_EQ(settings["theme"], "dark");
  EXPECT_EQ(settings["lyrics"], true);
  EXPECT_EQ(settings["sidebar"], true);
  EXPECT_EQ(settings["playlistFiles"], true);
}

TEST_F(SettingsTest, WithoutAMusicFolderTheDataFolderHoldsDownloads) {
  // With no music folder to build on, the default moves to the data folder and keeps the same
  // subfolder name.
  host.folders().music.reset();
  EXPECT_EQ(load()["downloadDir"], paths::join({temp / "data", "Sondrel"}));
}

// A file that names only some keys leaves the others at their defaults. The unknown key "custom"
// has to be carried through load and save untouched, or a save would delete what it does not
// understand.
TEST_F(SettingsTest, FileKeysWinAndExtraKeysSurviveASave) {
  writeWholeFile(temp / "data/settings.json", R"({"format":"flac","custom":{"a":1}})");
  auto settings = load();
  EXPECT_EQ(settings["format"], "flac");
  EXPECT_EQ(settings["concurrency"], 3);
  save({{"theme", "light"}});
  auto written = fileJson();
  EXPECT_EQ(written["custom"], (Json{{"a", 1}}));
  EXPECT_EQ(written["format"], "flac");
  EXPECT_EQ(written["theme"], "light");
}

TEST_F(SettingsTest, SavesInOneTurnMakeOneWriteOfTheLastRecord) {
  load();
  // All three saves run inside one task, before any flush. The single write then holds the last
  // theme, "system", together with the format from the third patch; "light" is never written.
  // Loading writes nothing, or the count would be above 1.
  loop.run([&]() -> Task<void> {
    co_await store.saveSettings({{"theme", "light"}});
    co_await store.saveSettings({{"theme", "system"}});
    co_await store.saveSettings({{"format", "wav"}});
  }());
  loop.run(store.flush());
  EXPECT_EQ(host.textWrites(), 1);
  EXPECT_EQ(fileJson()["theme"], "system");
  EXPECT_EQ(fileJson()["format"], "wav");
}

// The environment beats the file, and its value becomes part of the record. Saving just the theme
// therefore also replaces the file's folder with the one from the environment.
TEST_F(SettingsTest, DownloadDirOverrideIsStoredByTheFirstSave) {
  Json inFile = {{"downloadDir", temp / "from-file"}};
  writeWholeFile(temp / "data/settings.json", inFile.dump());
  host.env()["SONDREL_DOWNLOAD_DIR"] = temp / "from-env";
  EXPECT_EQ(load()["downloadDir"], temp / "from-env");
  save({{"theme", "light"}});
  EXPECT_EQ(fileJson()["downloadDir"], temp / "from-env");
}

TEST_F(SettingsTest, ConcurrencyIsClampedOnSaveAndLoadAndListenersHearIt) {
  std::vector<Json> heard;
  // Subscribed before load() because loading notifies too: the first 3 is the default. Then 0 is
  // raised to 1, 12 is cut to 8 and 2.5 is rounded to 3.
  auto unsubscribe =
      store.onSettings([&](const Settings& s) { heard.push_back(s["concurrency"]); });
  load();
  save({{"concurrency", 0}});
  save({{"concurrency", 12}});
  save({{"concurrency", 2.5}});
  EXPECT_EQ(heard, (std::vector<Json>{3, 1, 8, 3}));
  EXPECT_EQ(fileJson()["concurrency"], 3);
  // The listener writes to a local vector while the store lives on in the fixture, so it is
  // removed before the vector goes.
  unsubscribe();
}

TEST_F(SettingsTest, ADownloadDirThatIsNotAFullPathGivesTheDefault) {
  struct Case {
    const char* what;
    std::string file;
    std::optional<std::string> override;
  };
  const std::vector<Case> cases = {
      {"empty", R"({"downloadDir":""})", std::nullopt},
      {"a number", R"({"downloadDir":5})", std::nullopt},
      {"relative", R"({"downloadDir":"Music"})", std::nullopt},
      {"relative override", "{}", "Music"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeWholeFile(temp / "data/settings.json", c.file);
    if (c.override) host.env()["SONDREL_DOWNLOAD_DIR"] = *c.override;
    // A new store for each case, so that no record loaded earlier can answer for the file just
    // written.
    SettingsStore fresh{host};
    EXPECT_EQ(loop.run(fresh.loadSettings())["downloadDir"],
              paths::join({temp / "Music", "Sondrel"}));
    // The override would otherwise stay set for any case added after this one and win over its
    // file.
    host.env().erase("SONDREL_DOWNLOAD_DIR");
  }
}

TEST_F(SettingsTest, APatchIsCheckedFieldByFieldAndARefusedOneChangesNothing) {
  // The last patch names Elsewhere/Songs, which does not exist, and is accepted because its parent
  // does. NoDrive/Music is refused because NoDrive itself is missing.
  std::filesystem::create_directories(temp / "Elsewhere");
  struct Case {
    Json patch;
    std::string refusal;  // empty: kept
  };
  const std::vector<Case> cases = {
      {"theme", "The settings change must be an object"},
      {{{"downloadDir", ""}}, "The download folder must be a full path"},
      {{{"downloadDir", 5}}, "The download folder must be a full path"},
      {{{"downloadDir", "Music"}}, "The download folder must be a full path"},
      {{{"downloadDir", temp / "NoDrive/Music"}},
       "Cannot use " + temp / "NoDrive/Music" + " as the download folder: " +
           std::filesystem::path(temp / "NoDrive").lexically_normal().string() +
           " does not exist"},
      {{{"lyrics", "yes"}}, "lyrics must be true or false"},
      {{{"sidebar", 1}}, "sidebar must be true or false"},
      {{{"concurrency", "many"}}, "concurrency must be a number"},
      {{{"theme", "neon"}}, "theme must be one of system, light, dark"},
      {{{"format", "ogg"}}, "format must be one of mp3, m4a, flac, wav"},
      {{{"removedTracks", "delete"}}, "removedTracks must be one of keep, move"},
      {{{"cookiesFrom", "netscape"}},
       "cookiesFrom must be one of none, firefox, chrome, chromium, edge, brave, opera, vivaldi"},
      // One bad field refuses the whole change.
      {{{"theme", "light"}, {"format", 3}}, "format must be one of mp3, m4a, flac, wav"},
      {{{"downloadDir", temp / "Elsewhere/Songs"}, {"theme", "light"}, {"custom", 1}}, ""},
  };
  load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch.dump());
    // A copy, not a reference, so that a refused patch that had changed the record would show in
    // the comparison below.
    Json before = store.store().get();
    // Stays empty when the save goes through, which matches the empty refusal of an accepted case.
    // Only SettingsError is caught; another exception fails the test.
    std::string refused;
    try {
      save(c.patch);
    } catch (const SettingsError& error) {
      refused = error.what();
    }
    EXPECT_EQ(refused, c.refusal);
    if (!c.refusal.empty()) EXPECT_EQ(store.store().get(), before);
  }
  // The accepted patch comes last in the table, so its folder is what the file holds at the end.
  EXPECT_EQ(fileJson()["downloadDir"], temp / "Elsewhere/Songs");
}

TEST(SettingsSaving, AFailedWriteIsToldOnceAndTriedAgainUntilItWorks) {
  AppLoop loop;
  testing::ScopedFakeClock clock(false);
  TempFolder temp;
  TestHost host{temp.path(), temp / "Music"};
  SettingsStore store{host};
  std::vector<std::string> told;
  store.onSaveFailed([&](const std::string& message) { told.push_back(message); });
  loop.run(store.loadSettings());
  std::string file = temp / "data/settings.json";
  // Time moves on in retry steps, without anyone saving again, until `done`
  // (for at most a minute: a write runs on a worker thread).
  auto retryUntil = [&](const std::function<bool()>& done) {
    loop.run([&]() -> Task<void> {
      // The limit is measured in real time, because the fake clock jumps a whole retry step on
      // each round.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        // Gives the loop a turn to take in a finished write and plan the next try before the time
        // moves on.
        co_await yieldNow();
        clock->advance(kSaveRetryMs);
      }
    }());
  };
  host.failingWrites = "No space left on " + temp / "data";
  loop.run(store.saveSettings({{"theme", "light"}}));
  loop.run(store.flush());
  // Failed tries count as writes as well. Three of them with a single message show that the
  // repeats stay silent.
  retryUntil([&] { return host.textWrites() >= 3; });
  EXPECT_EQ(told, std::vector<std::string>{"Could not save settings.json: No space left on " +
                                           temp / "data"});
  EXPECT_GE(host.textWrites(), 3);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(temp / "data/settings.tmp"));

  // Nobody saves again from here on, so the file can appear only through a retry, and it must hold
  // the theme from the save that failed.
  host.failingWrites.reset();
  retryUntil([&] { return std::filesystem::exists(file); });
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(Json::parse(readWholeFile(file))["theme"], "light");
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(SettingsTest, AHandEditedConcurrencyIsClampedWhenLoaded) {
  writeWholeFile(temp / "data/settings.json", R"({"concurrency":40})");
  EXPECT_EQ(load()["concurrency"], 8);
}

// The trailing comma makes the text invalid JSON. Its bytes must be found unchanged in
// settings.json.bad even after a save has written a new settings.json.
TEST_F(SettingsTest, ACorruptFileGivesDefaultsAndIsKeptAside) {
  writeWholeFile(temp / "data/settings.json", R"({"format":"flac",)");
  EXPECT_EQ(load()["format"], "mp3");
  save({{"theme", "light"}});
  EXPECT_EQ(readWholeFile(temp / "data/settings.json.bad"), R"({"format":"flac",)");
  EXPECT_EQ(fileJson()["theme"], "light");
}

TEST(SettingsView, CookiesOnlyFromABrowserTheEngineKnows) {
  struct Case {
    Json value;
    std::optional<std::string> browser;
  };
  // The value must equal a known name exactly, including its case. "firefox --exec x" gives
  // nothing, so no extra words can reach the engine along with a browser name. Values that are not
  // text, and a missing key, count as no browser instead of throwing.
  for (const auto& [value, browser] : std::vector<Case>{
           {"firefox", "firefox"},
           {"vivaldi", "vivaldi"},
           {"none", std::nullopt},
           {"Firefox", std::nullopt},
           {"safari", std::nullopt},
           {"firefox --exec x", std::nullopt},
           {42, std::nullopt},
           {nullptr, std::nullopt},
       }) {
    Settings record{{"cookiesFrom", value}};
    EXPECT_EQ(SettingsView{record}.cookiesFrom(), browser) << value.dump();
  }
  EXPECT_EQ(SettingsView{Settings::object()}.cookiesFrom(), std::nullopt);
}

TEST(ClampConcurrency, RoundsHalvesUpAndBounds) {
  struct Case {
    Json value;
    int expected;
  };
  // Results stay within 1 and 8: 2.5 goes up to 3, 2.49 down to 2 and -3 is raised to 1. What is
  // not a number gives the default 3, even "4", since text is not converted.
  for (const auto& [value, expected] : std::vector<Case>{
           {0, 1}, {1, 1}, {2.5, 3}, {2.49, 2}, {8, 8}, {12, 8}, {-3, 1}, {nullptr, 3}, {"4", 3}}) {
    EXPECT_EQ(clampConcurrency(value), expected) << value.dump();
  }
}

}  // namespace
}  // namespace sondrel::pipeline
