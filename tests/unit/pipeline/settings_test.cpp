#include "core/pipeline/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/bridge/path_text.h"
#include "core/runtime/app_loop.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel::pipeline {
namespace {
using testing::readWholeFile;
using testing::TempFolder;
using testing::TestHost;
using testing::writeWholeFile;

class SettingsTest : public ::testing::Test {
 protected:
  Json fileJson() { return Json::parse(readWholeFile(temp / "data/settings.json")); }
  Settings load() { return loop.run(store.loadSettings()); }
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
  EXPECT_EQ(settings["downloadDir"], bridge::join({temp / "Music", "Sondrel"}));
  EXPECT_EQ(settings["concurrency"], 3);
  EXPECT_EQ(settings["format"], "mp3");
  EXPECT_EQ(settings["theme"], "dark");
  EXPECT_EQ(settings["lyrics"], true);
  EXPECT_EQ(settings["sidebar"], true);
  EXPECT_EQ(settings["playlistFiles"], true);
}

TEST_F(SettingsTest, WithoutAMusicFolderTheDataFolderHoldsDownloads) {
  host.folders().music.reset();
  EXPECT_EQ(load()["downloadDir"], bridge::join({temp / "data", "Sondrel"}));
}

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

TEST_F(SettingsTest, DownloadDirOverrideIsStoredByTheFirstSave) {
  writeWholeFile(temp / "data/settings.json", R"({"downloadDir":"/from/file"})");
  host.env()["SONDREL_DOWNLOAD_DIR"] = "/from/env";
  EXPECT_EQ(load()["downloadDir"], "/from/env");
  save({{"theme", "light"}});
  EXPECT_EQ(fileJson()["downloadDir"], "/from/env");
}

TEST_F(SettingsTest, ConcurrencyIsClampedOnSaveAndLoadAndListenersHearIt) {
  std::vector<Json> heard;
  auto unsubscribe =
      store.onSettings([&](const Settings& s) { heard.push_back(s["concurrency"]); });
  load();
  save({{"concurrency", 0}});
  save({{"concurrency", 12}});
  save({{"concurrency", 2.5}});
  save({{"concurrency", "many"}});
  EXPECT_EQ(heard, (std::vector<Json>{3, 1, 8, 3, 3}));
  EXPECT_EQ(fileJson()["concurrency"], 3);
  unsubscribe();
}

TEST_F(SettingsTest, AHandEditedConcurrencyIsClampedWhenLoaded) {
  writeWholeFile(temp / "data/settings.json", R"({"concurrency":40})");
  EXPECT_EQ(load()["concurrency"], 8);
}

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
  for (const auto& [value, expected] : std::vector<Case>{
           {0, 1}, {1, 1}, {2.5, 3}, {2.49, 2}, {8, 8}, {12, 8}, {-3, 1}, {nullptr, 3}, {"4", 3}}) {
    EXPECT_EQ(clampConcurrency(value), expected) << value.dump();
  }
}

}  // namespace
}  // namespace sondrel::pipeline
