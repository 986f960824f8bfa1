#include "host/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "host/host.h"

namespace sondrel {

namespace {
constexpr const char* kLockName = "sondrel.lock";

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// The holder writes "<pid> <program>" once it has the lock.
std::string holderOf(int fd) {
  char buffer[256];
  auto size = pread(fd, buffer, sizeof buffer - 1, 0);
  if (size <= 0) return {};
  std::string_view text(buffer, static_cast<std::size_t>(size));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  auto space = text.find(' ');
  if (space == std::string_view::npos || space == 0) return {};
  return std::string(text.substr(space + 1)) + ", process " + std::string(text.substr(0, space));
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
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    auto busy = errno == EWOULDBLOCK;
    auto message = busy ? std::string() : systemError(path);
    auto holder = busy ? holderOf(fd_) : std::string();
    close(fd_);
    fd_ = -1;
    if (!busy) throw HostError(message);
    throw HostError("Sondrel is already running with the data folder " + dataFolder +
                    (holder.empty() ? "" : " (" + holder + ")"));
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
