#include "host/data_folder_lock.h"

#include <string_view>

#include "host/host.h"
#include "host/windows/file_paths.h"
#include "host/windows/wide_text.h"

namespace sondrel {

namespace {
constexpr const char* kLockName = "sondrel.lock";
// The lock covers one byte far past the holder's line, so that others can
// still read that line while it is held.
constexpr DWORD kLockedOffsetHigh = 1;

std::string systemError(const std::string& what, DWORD error) {
  return what + ": " + windows::systemMessage(error);
}

// The holder writes "<pid> <program>" once it has the lock.
std::string holderOf(HANDLE file) {
  char buffer[256];
  DWORD size = 0;
  OVERLAPPED at{};
  if (!ReadFile(file, buffer, sizeof buffer - 1, &size, &at) || size == 0) return {};
  std::string_view text(buffer, size);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  auto space = text.find(' ');
  if (space == std::string_view::npos || space == 0) return {};
  return std::string(text.substr(space + 1)) + ", process " + std::string(text.substr(0, space));
}
}  // namespace

DataFolderLock::DataFolderLock(const std::string& dataFolder, const std::string& programName) {
  auto folder = windows::longPath(dataFolder);
  try {
    windows::createFolders(folder);
  } catch (const HostError& error) {
    throw HostError(dataFolder + ": " + error.what());
  }
  auto path = folder + L"\\" + windows::widen(kLockName);
  // Not inheritable: a child that kept the handle would keep the lock.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  auto shownPath = dataFolder + "\\" + kLockName;
  if (file == INVALID_HANDLE_VALUE) throw HostError(systemError(shownPath, GetLastError()));
  OVERLAPPED range{};
  range.OffsetHigh = kLockedOffsetHigh;
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    auto error = GetLastError();
    auto busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
    auto holder = busy ? holderOf(file) : std::string();
    CloseHandle(file);
    if (!busy) throw HostError(systemError(shownPath, error));
    throw HostError("Sondrel is already running with the data folder " + dataFolder +
                    (holder.empty() ? "" : " (" + holder + ")"));
  }
  handle_ = file;
  auto line = std::to_string(GetCurrentProcessId()) + " " + programName + "\n";
  // Naming the holder only improves a second start's message; failing to is
  // no reason to stop.
  DWORD written = 0;
  OVERLAPPED start{};
  if (WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, &start)) {
    SetFilePointer(file, static_cast<LONG>(line.size()), nullptr, FILE_BEGIN);
    SetEndOfFile(file);
  }
}

DataFolderLock::~DataFolderLock() {
  // Closing the handle releases the lock, as the system does for a process
  // that dies.
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace sondrel
