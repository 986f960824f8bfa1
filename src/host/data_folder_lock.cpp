#include "host/data_folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "host/host.h"

namespace sondrel {

namespace {
constexpr const char* kLockName = "sondrel.lock";
// A killed holder keeps the lock until its last thread has exited, and a
// launcher restarting a crashed program starts the new one in that window.
constexpr auto kEndingHolderWait = std::chrono::seconds(2);
constexpr auto kRetryEvery = std::chrono::milliseconds(20);

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

struct Holder {
  pid_t pid = 0;
  std::string program;
};

// The holder writes "<pid> <program>" once it has the lock.
Holder holderOf(int fd) {
  char buffer[256];
  auto size = pread(fd, buffer, sizeof buffer - 1, 0);
  if (size <= 0) return {};
  std::string_view text(buffer, static_cast<std::size_t>(size));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  auto space = text.find(' ');
  if (space == std::string_view::npos || space == 0) return {};
  pid_t pid = 0;
  for (char digit : text.substr(0, space)) {
    if (digit < '0' || digit > '9' || pid > 100'000'000) return {};
    pid = pid * 10 + (digit - '0');
  }
  return {pid, std::string(text.substr(space + 1))};
}

// The kernel's flag of a process on its way out (PF_EXITING).
constexpr unsigned long kExitingFlag = 0x4;

// Gone, exiting, or a zombie whose remaining threads are on their way out:
// either way its lock is about to be released.
bool isEnding(pid_t pid) {
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // "<pid> (<name>) <state> <ppid> <pgrp> <session> <tty> <tpgid> <flags> …":
  // the name may hold spaces and parentheses.
  auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  char state = 0;
  long skipped = 0;
  unsigned long flags = 0;
  fields >> state;
  for (int field = 0; field < 5; ++field) fields >> skipped;
  fields >> flags;
  return state == 'Z' || state == 'X' || (fields && (flags & kExitingFlag) != 0);
}
}  // namespace

DataFolderLock::DataFolderLock(const std::string& dataFolder, const std::string& programName) {
  std::error_code error;
  std::filesystem::create_directories(dataFolder, error);
  if (error) throw HostError(dataFolder + ": " + error.message());
  auto path = (std::filesystem::path(dataFolder) / kLockName).string();
  // Close-on-exec: a child that kept the descriptor would keep the lock.
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw HostError(systemError(path));
  auto giveUpAt = std::chrono::steady_clock::now() + kEndingHolderWait;
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    auto busy = errno == EWOULDBLOCK;
    auto message = busy ? std::string() : systemError(path);
    auto holder = busy ? holderOf(fd_) : Holder{};
    if (busy && isEnding(holder.pid) && std::chrono::steady_clock::now() < giveUpAt) {
      std::this_thread::sleep_for(kRetryEvery);
      continue;
    }
    close(fd_);
    fd_ = -1;
    if (!busy) throw HostError(message);
    throw HostError("Sondrel is already running with the data folder " + dataFolder +
                    (holder.program.empty() ? ""
                                            : " (" + holder.program + ", process " +
                                                  std::to_string(holder.pid) + ")"));
  }
  auto line = std::to_string(getpid()) + " " + programName + "\n";
  // Naming the holder only improves a second start's message; failing to is
  // no reason to stop.
  if (ftruncate(fd_, 0) == 0) (void)pwrite(fd_, line.data(), line.size(), 0);
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace sondrel
