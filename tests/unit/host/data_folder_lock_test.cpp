#include "host/data_folder_lock.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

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

char processState(pid_t pid) {
  auto stat = testing::readWholeFile("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// What a killed program looks like for a moment: its main thread is gone (a
// zombie to the system) while another thread, still exiting, keeps the lock.
TEST(DataFolderLock, WaitsForAHolderWhoseLastThreadIsExiting) {
  TempFolder temp;
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  if (child == 0) {
    close(release[1]);
    static DataFolderLock* held = new DataFolderLock(temp.path(), "sondrel");
    (void)held;
    static int readEnd = release[0];
    std::thread([] {
      char byte;
      while (read(readEnd, &byte, 1) > 0) {
      }
      _exit(0);
    }).detach();
    // Ends this thread alone, with no unwinding through the test framework.
    syscall(SYS_exit, 0);
  }
  close(release[0]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (processState(child) != 'Z' && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(processState(child), 'Z');
  // The holder's last thread ends while the second start is already trying.
  std::thread ender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    close(release[1]);
  });
  auto refused = refusal(temp.path());
  ender.join();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(refused, "");
}

TEST(DataFolderLock, AnUnusableFolderIsAnErrorNotALock) {
  TempFolder temp;
  testing::writeWholeFile(temp / "file", "x");
  EXPECT_THROW(DataFolderLock(temp / "file", "sondrel"), HostError);
}

}  // namespace
}  // namespace sondrel
