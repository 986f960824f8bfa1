#include "host/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/runtime/staging_path.h"
#include "core/runtime/utf8.h"
#include "host/path_inside.h"

namespace sondrel::files {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::error_code& error) {
  throw HostError(error.message());
}

[[noreturn]] void failErrno() {
  throw HostError(std::strerror(errno));
}

// The system's description, but a full disk is told with the folder it
// filled: "No space left on device" does not say which of them.
[[noreturn]] void failWriting(const std::string& path, int code) {
  if (code == ENOSPC || code == EDQUOT)
    throw HostError("No space left on " + fs::path(path).parent_path().string());
  throw HostError(std::strerror(code));
}

void makeParents(const std::string& path) {
  auto parent = fs::path(path).parent_path();
  if (parent.empty()) return;
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) fail(error);
}

// Writers that share a staging file take turns, so two writes of one path (or
// of "x.json" and "x.txt") never mix their bytes in it.
std::mutex& stagingLock(const std::string& staging) {
  static std::mutex registryMutex;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard lock(registryMutex);
  auto& slot = locks[staging];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

[[noreturn]] void failWith(int error) {
  errno = error;
  failErrno();
}

// Writes all of it; answers 0 or the error.
int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    auto written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// A fresh file at `path`, never one reached through a link: whatever lies
// there is unlinked first, and a link planted meanwhile makes the open fail.
// A write that fails takes its partial file with it.
void writeNewFile(const std::string& path, const char* data, std::size_t size) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) failErrno();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) failWriting(path, errno);
  int error = writeAll(fd, data, size);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(path.c_str());
    failWriting(path, error);
  }
}

// Writes `staging` whole, then renames it over `path`: readers see the old
// content or the new, and a link at `path` is replaced, not written through.
void writeThroughStaging(const std::string& path, const std::string& staging, const char* data,
                         std::size_t size) {
  std::lock_guard lock(stagingLock(staging));
  writeNewFile(staging, data, size);
  std::error_code error;
  fs::rename(staging, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(staging, ignored);
    fail(error);
  }
}

[[noreturn]] void failTooLarge(const std::string& path) {
  throw HostError(path + " is larger than " + std::to_string(kLargestRead >> 20) + " MB");
}

// Copies by reading and writing: the library's copy tells a full disk as
// "Input/output error". A failed copy takes its partial file with it.
void copyInto(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) failErrno();
  int out = -1;
  if (::unlink(to.c_str()) == 0 || errno == ENOENT)
    out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    int error = errno;
    ::close(in);
    failWriting(to, error);
  }
  std::vector<char> buffer(1 << 20);
  int readError = 0, writeError = 0;
  for (;;) {
    auto count = ::read(in, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) readError = errno;
    if (count <= 0) break;
    writeError = writeAll(out, buffer.data(), static_cast<std::size_t>(count));
    if (writeError != 0) break;
  }
  ::close(in);
  if (::close(out) != 0 && writeError == 0) writeError = errno;
  if (readError == 0 && writeError == 0) return;
  ::unlink(to.c_str());
  if (writeError != 0) failWriting(to, writeError);
  throw HostError(std::strerror(readError));
}

// Reads the whole file; nothing when it does not exist and `missingOk`.
std::optional<std::string> readAll(const std::string& path, bool missingOk) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missingOk && errno == ENOENT) return std::nullopt;
    failErrno();
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > kLargestRead) {
    ::close(fd);
    failTooLarge(path);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    // A file still growing is caught here.
    if (static_cast<std::int64_t>(content.size()) > kLargestRead) {
      ::close(fd);
      failTooLarge(path);
    }
    auto count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      failErrno();
    }
    if (count == 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return content;
}

}  // namespace

std::optional<std::string> readText(const std::string& path) {
  auto content = readAll(path, true);
  if (content && !isValidUtf8(*content)) throw HostError("stream did not contain valid UTF-8");
  return content;
}

void writeText(const std::string& path, const std::string& text) {
  makeParents(path);
  writeThroughStaging(path, stagingPath(path, "tmp"), text.data(), text.size());
}

Bytes readFile(const std::string& path) {
  auto content = readAll(path, false);
  return Bytes(content->begin(), content->end());
}

void writeFile(const std::string& path, const Bytes& bytes) {
  makeParents(path);
  writeThroughStaging(path, stagingPath(path, "part"), reinterpret_cast<const char*>(bytes.data()),
                      bytes.size());
}

void moveFile(const std::string& from, const std::string& to) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(from, error))) failWith(ELOOP);
  makeParents(to);
  fs::rename(from, to, error);
  if (!error) return;
  auto staging = stagingPath(to, "part");
  copyInto(from, staging);
  fs::rename(staging, to, error);
  if (error) {
    std::error_code ignored;
    fs::remove(staging, ignored);
    fail(error);
  }
  fs::remove(from, error);
  if (error) fail(error);
}

void removePath(const std::string& path) {
  std::error_code error;
  auto status = fs::status(path, error);
  if (error || !fs::exists(status)) return;
  if (fs::is_directory(status))
    fs::remove_all(path, error);
  else
    fs::remove(path, error);
  if (error) fail(error);
}

std::vector<std::string> listDir(const std::string& path) {
  std::error_code error;
  std::vector<std::string> names;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    names.push_back(toValidUtf8(it->path().filename().string()));
  if (error) fail(error);
  return names;
}

std::optional<std::string> fileInside(const std::string& path, const std::string& folder) {
  return regularFileInside(path, folder);
}

bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

void makeDir(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) fail(error);
}

void makeExecutable(const std::string& path) {
  std::error_code error;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::add,
                  error);
  if (error) fail(error);
}

}  // namespace sondrel::files
