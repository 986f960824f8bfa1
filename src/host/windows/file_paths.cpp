/*
 * Finds parents, creates chains of folders and renames files, on paths already in the prefixed
 * form longPath gives. createFolders climbs through parentOf to the first existing folder, then
 * creates the missing ones on the way back down; rootLength marks where the climb ends.
 */
#include "host/windows/file_paths.h"

#include "host/host.h"
#include "host/windows/wide_text.h"

namespace sondrel::windows {
namespace {

// Where the part of a long path that names no folder to create ends:
// "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t rootLength(const std::wstring& path) {
  const std::wstring unc = L"\\\\?\\UNC\\";
  if (path.rfind(unc, 0) == 0) {
    auto server = path.find(L'\\', unc.size());
    if (server == std::wstring::npos) return path.size();
    auto share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
  }
  auto drive = path.find(L'\\', 4);
  return drive == std::wstring::npos ? path.size() : drive + 1;
}

}  // namespace

void failWith(unsigned long error) { throw HostError(systemMessage(error)); }

std::wstring parentOf(const std::wstring& path) {
  auto root = rootLength(path);
  auto end = path.size();
  while (end > root && path[end - 1] == L'\\') --end;
  auto cut = path.find_last_of(L'\\', end == 0 ? 0 : end - 1);
  // In "\\?\C:\a" the root is 7 long and the last separator sits at 6, so the answer is empty and
  // the climb stops.
  if (cut == std::wstring::npos || cut < root) return {};
  return path.substr(0, cut);
}

void createFolders(const std::wstring& path) {
  if (path.empty()) return;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
    failWith(ERROR_ALREADY_EXISTS);
  }
  if (path.size() > rootLength(path)) createFolders(parentOf(path));
  // Another thread or process may create the folder after the check above, so finding it there
  // counts as success.
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    failWith(GetLastError());
}

void replaceFile(const std::wstring& from, const std::wstring& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    failWith(GetLastError());
}

}  // namespace sondrel::windows
