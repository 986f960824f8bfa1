/*
 * Gives the downloader its file steps on POSIX. Failures of the filesystem and C calls become a
 * HostError holding the system's text alone, without the path.
 */
#include "host/native_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/host.h"

namespace sondrel::native {
namespace fs = std::filesystem;

void createParents(const std::string& path) {
  auto parent = fs::path(path).parent_path();
  // A bare name such as "a.bin" has an empty parent, so nothing needs creating.
  if (parent.empty()) return;
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) throw HostError(error.message());
}

std::FILE* openForWriting(const std::string& path) {
  auto* file = std::fopen(path.c_str(), "wb");
  if (!file) throw HostError(std::strerror(errno));
  return file;
}

bool truncateOpenFile(std::FILE* file) {
  // Flushing first keeps buffered bytes from landing in the emptied file later. The seek is needed
  // because ftruncate leaves the offset where it was.
  return std::fflush(file) == 0 && ::ftruncate(fileno(file), 0) == 0 &&
         std::fseek(file, 0, SEEK_SET) == 0;
}

void renameReplacing(const std::string& from, const std::string& to) {
  std::error_code error;
  // Fails when the two paths are on different file systems.
  fs::rename(from, to, error);
  if (error) throw HostError(error.message());
}

void removeFileQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The proxy variables are this system's settings, and curl reads them.
std::optional<std::string> systemProxyFor(const std::string&) { return std::nullopt; }

}  // namespace sondrel::native
