#include "host/native_file.h"

#include <io.h>

#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/windows/file_paths.h"
#include "host/windows/wide_text.h"

namespace sondrel::native {

void createParents(const std::string& path) { windows::createFolders(windows::parentOf(windows::longPath(path))); }

std::FILE* openForWriting(const std::string& path) {
  auto* file = _wfopen(windows::longPath(path).c_str(), L"wb");
  if (!file) throw HostError(std::strerror(errno));
  return file;
}

bool truncateOpenFile(std::FILE* file) {
  return std::fflush(file) == 0 && _chsize_s(_fileno(file), 0) == 0 &&
         std::fseek(file, 0, SEEK_SET) == 0;
}

void renameReplacing(const std::string& from, const std::string& to) {
  windows::replaceFile(windows::longPath(from), windows::longPath(to));
}

void removeFileQuietly(const std::string& path) { DeleteFileW(windows::longPath(path).c_str()); }

}  // namespace sondrel::native
