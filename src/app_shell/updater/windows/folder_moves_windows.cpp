#include "app_shell/updater/folder_swap.h"

#include "host/windows/file_paths.h"
#include "host/windows/wide_text.h"

namespace sondrel::updater {
namespace {

// Windows has no atomic exchange of two folders: the swap takes two renames.
bool exchangeFolders(const std::string&, const std::string&) { return false; }

void renameFolder(const std::string& from, const std::string& to) {
  if (!MoveFileExW(windows::longPath(from).c_str(), windows::longPath(to).c_str(), 0))
    windows::failWith(GetLastError());
}

}  // namespace

FolderMoves FolderMoves::system() {
  return {exchangeFolders, renameFolder};
}

}  // namespace sondrel::updater
