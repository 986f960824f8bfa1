#include "host/data_folder_lock.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "host/host.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace sondrel {
namespace {

using testing::TempFolder;

std::string refusal(const std::string& folder) {
  try {
    DataFolderLock second(folder, "sondrel-cli");
  } catch (const HostError& error) {
    return error.what();
  }
  return "";
}

TEST(DataFolderLock, ASecondHolderIsRefusedWithTheFirstOnesNameAndProcess) {
  TempFolder temp;
  auto folder = temp / "data";
  DataFolderLock first(folder, "sondrel-server");
  EXPECT_EQ(refusal(folder), "Sondrel is already running with the data folder " + folder +
                                 " (sondrel-server, process " + std::to_string(getpid()) + ")");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(DataFolderLock, IsFreeAgainOnceReleasedAndOnlyCoversItsOwnFolder) {
  TempFolder temp;
  {
    DataFolderLock first(temp / "one", "sondrel");
    EXPECT_EQ(refusal(temp / "two"), "");
  }
  EXPECT_EQ(refusal(temp / "one"), "");
}

// A child the core starts (the engine, the web view) must not keep the lock
// after the core has ended.
TEST(DataFolderLock, ChildProcessesDoNotInheritIt) {
  TempFolder temp;
  pid_t child = 0;
  {
    DataFolderLock lock(temp.path(), "sondrel");
    char sleepProgram[] = "sleep", seconds[] = "30";
    char* argv[] = {sleepProgram, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  }
  auto held = refusal(temp.path());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(held, "");
}

TEST(DataFolderLock, AnUnusableFolderIsAnErrorNotALock) {
  TempFolder temp;
  testing::writeWholeFile(temp / "file", "x");
  EXPECT_THROW(DataFolderLock(temp / "file", "sondrel"), HostError);
}

}  // namespace
}  // namespace sondrel
