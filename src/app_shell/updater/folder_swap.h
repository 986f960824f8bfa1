#pragma once
// Puts one folder in the place of another by renames, so that the place
// always holds one whole folder: the kernel's atomic exchange where the file
// system has it, else two renames that are undone when the second fails.

#include <functional>
#include <string>

namespace sondrel::updater {

// The renames a swap makes. Tests replace them to fail a step on purpose.
struct FolderMoves {
  // Exchanges two folders at once; false when the file system cannot.
  std::function<bool(const std::string&, const std::string&)> exchange;
  std::function<void(const std::string&, const std::string&)> rename;

  static FolderMoves system();
};

// Moves `incoming` to `place` and what was at `place` to `displaced` (which
// must not exist). Throws HostError with `place` holding what it held.
void swapFolders(const std::string& place, const std::string& incoming,
                 const std::string& displaced, const FolderMoves& moves);

}  // namespace sondrel::updater
