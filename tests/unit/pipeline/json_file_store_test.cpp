/*
 * Runs a JSON file store on an app loop against files in a temporary folder. The load tests write
 * a file by hand, load it over a set of defaults, and check both the merged result and what is
 * left on the disk. The save test goes the other way and reads the written bytes back. The last
 * test uses a host that reads at once, so the loop turns it counts come from the store's own work.
 */
#include "core/pipeline/json_file_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/runtime/app_loop.h"
#include "core/runtime/future.h"
#include "host/file_commands.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel::pipeline {
namespace {
namespace fs = std::filesystem;
using testing::readWholeFile;
using testing::TempFolder;
using testing::TestHost;
using testing::writeWholeFile;

std::string nested(int depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

class JsonFileStoreTest : public ::testing::Test {
 protected:
  std::string file() const { return temp / "data/state.json"; }
  Json load() { return loop.run(store.load(Json{{"a", 1}, {"b", 2}})); }

  AppLoop loop;
  testing::ScopedFakeClock clock;
  // Order matters from here: the host is built from the folder's path and the store from the host,
  // so each must be declared after what it uses.
  TempFolder temp;
  TestHost host{temp.path()};
  JsonFileStore store{host, "state.json"};
};

TEST_F(JsonFileStoreTest, LaysTheFileOverTheDefaultsOrKeepsAnUnusableFileAside) {
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: no file
    Json loaded;
    bool keptAside;
  };
  const Json defaults{{"a", 1}, {"b", 2}};
  const std::vector<Case> cases = {
      {"no file", std::nullopt, defaults, false},
      {"empty", "", defaults, false},
      {"keys win", R"({"b":3,"c":[4]})", Json{{"a", 1}, {"b", 3}, {"c", {4}}}, false},
      {"not JSON", R"({"b":)", defaults, true},
      {"not an object", "[1,2]", defaults, true},
      {"invalid UTF-8", "{\"b\":\"\xff\"}", defaults, true},
      {"deep but usable", "{\"b\":" + nested(200) + "}",
       Json{{"a", 1}, {"b", Json::parse(nested(200))}}, false},
      // Copying a document this deep used to exhaust the stack.
      {"nested far too deep", "{\"b\":" + nested(100000) + "}", defaults, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the .bad file left by the case before, which would otherwise still be there for the
    // keptAside check.
    fs::remove_all(temp / "data");
    if (c.text) writeWholeFile(file(), *c.text);
    EXPECT_EQ(load(), c.loaded);
    EXPECT_EQ(fs::exists(file() + ".bad"), c.keptAside);
    if (c.keptAside) {
      EXPECT_FALSE(fs::exists(file()));
      EXPECT_EQ(readWholeFile(file() + ".bad"), *c.text);
    }
  }
}

TEST_F(JsonFileStoreTest, EveryCorruptFileIsKept) {
  // Each load moves the unusable file away, so the next text starts a new state.json. The first
  // copy gets a plain .bad and later ones count from 2, so no earlier copy is overwritten.
  for (std::string text : {"first", "second", "third"}) {
    writeWholeFile(file(), text);
    load();
  }
  EXPECT_EQ(readWholeFile(file() + ".bad"), "first");
  EXPECT_EQ(readWholeFile(file() + ".2.bad"), "second");
  EXPECT_EQ(readWholeFile(file() + ".3.bad"), "third");
}

TEST_F(JsonFileStoreTest, AnInterruptedSaveLeavesNothingBehind) {
  writeWholeFile(file(), R"({"b":5})");
  writeWholeFile(temp / "data/state.tmp", "");  // a save killed before its rename
  EXPECT_EQ(load()["b"], 5);
  EXPECT_FALSE(fs::exists(temp / "data/state.tmp"));
}

TEST_F(JsonFileStoreTest, WritesInvalidUtf8AsReplacementCharacters) {
  loop.run([&]() -> Task<void> {
    store.save(Json{{"title", "caf\xe9"}}, 0);
    // Waits for the save to reach the disk; the file is read straight after the loop returns.
    co_await store.flush();
  }());
  // 0xE9 opens a three-byte UTF-8 sequence that the string ends before completing, so that one
  // byte becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(readWholeFile(file()), "{\"title\":\"caf\xef\xbf\xbd\"}");
}

// Reads files at once, without the worker pool, so that only the store's
// own work can let the app loop turn.
class ImmediateHost : public TestHost {
 public:
  using TestHost::TestHost;
  Task<std::optional<std::string>> readText(std::string path) override {
    co_return files::readText(path);
  }
  Task<void> removePath(std::string path) override {
    files::removePath(path);
    co_return;
  }
};

TEST_F(JsonFileStoreTest, ParsesOffTheAppThread) {
  ImmediateHost immediate{temp.path()};
  JsonFileStore big{immediate, "big.json"};
  Json library = Json::object();
  for (int i = 0; i < 20000; ++i)
    library["track" + std::to_string(i)] = "/music/" + std::to_string(i);
  writeWholeFile(temp / "data/big.json", Json{{"library", library}}.dump());
  int turns = 0;
  Json loaded = loop.run([&]() -> Task<Json> {
    Future<Json> loading = spawn(big.load(Json::object()));
    // Counts how often this coroutine gets a turn before the load settles. A parse done on the app
    // thread would hold the loop and leave the count at one or less.
    while (!loading.settled()) {
      ++turns;
      co_await yieldNow();
    }
    co_return co_await loading.wait();
  }());
  EXPECT_EQ(loaded["library"].size(), 20000u);
  EXPECT_GT(turns, 1);  // the loop kept turning while the file was parsed
}

}  // namespace
}  // namespace sondrel::pipeline
