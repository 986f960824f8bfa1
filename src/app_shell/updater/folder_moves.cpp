/*
 * Supplies the real Linux system calls behind a folder swap, reporting failures as HostError with
 * the system's message.
 */
#include "app_shell/updater/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <system_error>

#include "host/host.h"

namespace sondrel::updater {
namespace {

HostError systemError(int code) {
  return HostError(std::generic_category().message(code));
}

bool exchangeFolders(const std::string& a, const std::string& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  // These codes mean the exchange is not supported here, so the caller can fall back to plain
  // renames; other errors are real failures and throw.
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return false;
  throw systemError(errno);
}

void renameFolder(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw systemError(errno);
}

}  // namespace

FolderMoves FolderMoves::system() {
  return {exchangeFolders, renameFolder};
}

}  // namespace sondrel::updater
