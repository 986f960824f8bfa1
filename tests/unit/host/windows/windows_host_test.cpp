// The host on Windows: the known folders, UTF-16 file names, replacing
// moves, tool runs in a job of their own, and the data-folder lock.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/runtime/app_loop.h"
#include "core/runtime/clock.h"
#include "core/runtime/future.h"
#include "core/runtime/utf8_path.h"
#include "host/data_folder_lock.h"
#include "host/folders.h"
#include "host/system_host.h"
#include "host/windows/wide_text.h"
#include "tests/support/temp_folder.h"

namespace sondrel {
namespace {
namespace fs = std::filesystem;
using testing::TempFolder;

// The length is compared first because the subtraction would wrap around for a text shorter than
// the ending. Tests use it where the front of a path depends on the user's account.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Sets a variable for one test, restoring its absence afterwards.
struct ScopedVariable {
  // An owned copy, since the destructor needs the name again.
  std::wstring name;
  ScopedVariable(const wchar_t* variable, const wchar_t* value) : name(variable) {
    SetEnvironmentVariableW(variable, value);
  }
  // A null value deletes the variable.
  ~ScopedVariable() { SetEnvironmentVariableW(name.c_str(), nullptr); }
};

TEST(WindowsFolders, KnownFoldersAndTheDataFolderOverride) {
  AppLoop loop;
  SystemHost host;
  // Without the override, data and tools belong under the roaming profile and the work folder
  // under the local one.
  auto dirs = loop.run(host.dirs());
  EXPECT_TRUE(endsWith(dirs.data, "\\AppData\\Roaming\\app.sondrel.Sondrel")) << dirs.data;
  EXPECT_EQ(dirs.tools, dirs.data + "\\tools");
  EXPECT_TRUE(endsWith(dirs.temp, "\\AppData\\Local\\app.sondrel.Sondrel\\work")) << dirs.temp;
  // Stops the test here if there is no music folder, because the next line dereferences it.
  ASSERT_TRUE(dirs.music.has_value());
  EXPECT_FALSE(dirs.music->empty());
  EXPECT_EQ(dirs.resources, programFolder());
  EXPECT_TRUE(fs::exists(utf8Path(dirs.resources) / "test_host.exe"));

  ScopedVariable data(L"SONDREL_DATA_DIR", L"D:\\Données\\Sondrel");
  // The same host is asked again and must answer with the new value, so dirs() may not keep its
  // first result. The override moves data, tools and temp together.
  dirs = loop.run(host.dirs());
  EXPECT_EQ(dirs.data, "D:\\Données\\Sondrel");
  EXPECT_EQ(dirs.tools, "D:\\Données\\Sondrel\\tools");
  EXPECT_EQ(dirs.temp, "D:\\Données\\Sondrel\\work");
}

// Windows hands the value over as UTF-16. These eight characters become 13 bytes of UTF-8: é takes
// two, and each of the two ideographs takes three.
TEST(WindowsEnvironment, ValuesArriveAsUtf8) {
  ScopedVariable value(L"SONDREL_TEST_VALUE", L"h\u00e9llo \u6771\u4eac");
  EXPECT_EQ(sondrelEnvVar("SONDREL_TEST_VALUE"), "h\u00e9llo \u6771\u4eac");
  EXPECT_EQ(sondrelEnvVar("SONDREL_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(sondrelEnvVar("PATH"), std::nullopt);
}

TEST(WindowsFileCommands, NamesBeyondTheCodePageAndReplacingMoves) {
  AppLoop loop;
  SystemHost host;
  TempFolder temp;
  auto folder = temp.path() + "\\Caf\u00e9 \u6771\u4eac";
  auto settings = folder + "\\s\u00fc\\settings.json";
  // The emoji lies outside the basic plane and needs a surrogate pair in UTF-16, so a conversion
  // that treats units singly would break this name.
  auto song = folder + "\\\u00c9t\u00e9 \U0001F600.mp3";
  loop.run([&]() -> Task<void> {
    co_await host.writeText(settings, std::string("{\"a\":1}"));
    EXPECT_EQ(co_await host.readText(settings), std::string("{\"a\":1}"));
    // The staging file must be gone once the write has been answered.
    EXPECT_FALSE(co_await host.exists(folder + "\\s\u00fc\\settings.tmp"));
    // Writes over an existing file. A plain rename on Windows fails when the target exists, so the
    // replacement has to be asked for explicitly.
    co_await host.writeText(settings, std::string("{}"));
    EXPECT_EQ(co_await host.readText(settings), std::string("{}"));

    co_await host.writeFile(song + ".new", Bytes{1, 2});
    co_await host.writeFile(song, Bytes{9});
    // The target holds other bytes already, and the move must replace them.
    co_await host.moveFile(song + ".new", song);
    EXPECT_EQ(co_await host.readFile(song), (Bytes{1, 2}));
    EXPECT_FALSE(co_await host.exists(song + ".new"));

    auto names = co_await host.listDir(folder);
    std::sort(names.begin(), names.end());
    // Sorting compares bytes, so "s" (0x73) comes before "É", whose first byte is 0xC3.
    EXPECT_EQ(names, (std::vector<std::string>{"s\u00fc", "\u00c9t\u00e9 \U0001F600.mp3"}));
    // Forward slashes name the same files.
    EXPECT_TRUE(co_await host.exists(temp.path() + "/Caf\u00e9 \u6771\u4eac/s\u00fc/settings.json"));

    EXPECT_EQ(co_await host.readText(folder + "\\missing.json"), std::nullopt);
    // Windows has no executable mark: nothing is touched, not even checked.
    co_await host.makeExecutable(folder + "\\missing.exe");
    co_await host.removePath(folder);
    EXPECT_FALSE(co_await host.exists(folder));
    // The folder is gone by now, and removing it again must not throw.
    co_await host.removePath(folder);
  }());
}

// The stand-in engine beside the tests, copied into a tools folder with
// what it should do.
struct StandIn {
  // Must stay ahead of program, whose initializer reads this folder's path.
  TempFolder data;
  std::string program = data.path() + "\\tools\\yt-dlp.exe";
  explicit StandIn(const std::string& conf) {
    fs::create_directories(utf8Path(data.path()) / "tools");
    fs::copy_file(utf8Path(programFolder()) / "fake_engine.exe", utf8Path(program));
    // The temporary stream closes at the end of the statement, so the settings are on disk before
    // a test starts the engine.
    std::ofstream(utf8Path(program + ".conf")) << conf;
  }
  // Gives the size of a file whose name is the program's path plus the given ending. Growth
  // between two calls shows that its writer is alive, and a missing file counts as 0 instead of
  // throwing.
  std::uintmax_t beats(const std::string& file) const {
    std::error_code error;
    auto size = fs::file_size(utf8Path(program + file), error);
    return error ? 0 : size;
  }
};

TEST(WindowsToolRunner, ARunAnswersItsOutputAndExitCode) {
  AppLoop loop;
  SystemHost host;
  StandIn engine("");
  std::vector<std::string> lines;
  // Takes lines alone; the progress callback stays empty because this test downloads nothing.
  host.setEvents({[&](const std::string&, const std::string& line) { lines.push_back(line); }, {}});
  ScopedVariable data(L"SONDREL_DATA_DIR", windows::widen(engine.data.path()).c_str());
  auto result = loop.run(host.runTool({"run-1", engine.program, {"--version"}, std::nullopt}));
  EXPECT_EQ(result.code, 0);
  EXPECT_FALSE(result.killed);
  EXPECT_EQ(lines, std::vector<std::string>{"2026.11.01"});

  // A program outside the tools and resources folders is refused.
  TempFolder elsewhere;
  auto stranger = elsewhere.path() + "\\yt-dlp.exe";
  // The copy has the same content and file name as the admitted engine, so its place alone decides
  // the refusal.
  fs::copy_file(utf8Path(engine.program), utf8Path(stranger));
  try {
    loop.run(host.runTool({"run-2", stranger, {"--version"}, std::nullopt}));
    ADD_FAILURE() << "ran a program outside the tools";
  } catch (const HostError& error) {
    EXPECT_EQ(std::string(error.what()), stranger + " is not one of the app's tools");
  }
}

TEST(WindowsToolRunner, StoppingARunEndsTheEngineAndItsHelper) {
  AppLoop loop;
  SystemHost host;
  StandIn engine("hang=1\n");
  ScopedVariable data(L"SONDREL_DATA_DIR", windows::widen(engine.data.path()).c_str());
  auto result = loop.run([&]() -> Task<RunResult> {
    // Spawned instead of awaited, because the cancel below has to come while the run is still
    // open.
    auto run = spawn(host.runTool({"run-1", engine.program, {"https://x", "-o", "out"}, std::nullopt}));
    // Waits up to 1200 times 50 ms, about a minute, for both processes to show life. Cancelling
    // earlier could hit the engine before it had started its helper and prove nothing about the
    // helper.
    for (int wait = 0; wait < 1200; ++wait) {
      if (engine.beats(".beat") > 0 && engine.beats(".helper.exe.beat") > 0) break;
      co_await sleep(50);
    }
    EXPECT_GT(engine.beats(".helper.exe.beat"), 0u) << "the engine and its helper never ran";
    EXPECT_TRUE(co_await host.cancel("run-1"));
    // The cancel answers whether there was a run to stop; the result itself comes from the run.
    co_return co_await run.wait();
  }());
  EXPECT_TRUE(result.killed);
  // A stopped child exits with 1.
  EXPECT_EQ(result.code, 1);
  // Neither beats on: the helper was in the engine's job.
  auto before = engine.beats(".helper.exe.beat");
  // Gives a surviving helper a full second to write again before the sizes are compared.
  Sleep(1000);
  EXPECT_EQ(engine.beats(".helper.exe.beat"), before);
}

TEST(WindowsDataFolderLock, ASecondHolderIsToldWhoHasIt) {
  TempFolder data;
  // Held until the end of the test, so the second attempt meets a live lock.
  DataFolderLock first(data.path(), "sondrel-cli");
  try {
    DataFolderLock second(data.path(), "sondrel");
    ADD_FAILURE() << "two locks on one folder";
  } catch (const HostError& error) {
    // The name in the message is the one the first holder gave, not that of the second. The
    // process id is the test's own because both locks are tried in one process.
    EXPECT_EQ(std::string(error.what()), "Sondrel is already running with the data folder " +
                                             data.path() + " (sondrel-cli, process " +
                                             std::to_string(GetCurrentProcessId()) + ")");
  }
}

}  // namespace
}  // namespace sondrel
