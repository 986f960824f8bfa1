/*
 * Derives a sibling file's name from the text of a path by swapping or adding the extension.
 */
#include "core/runtime/staging_path.h"

#include "core/runtime/path_separators.h"

namespace sondrel {

std::string stagingPath(const std::string& path, const std::string& extension) {
  auto nameStart = path.find_last_of(kPathSeparators);
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  auto dot = path.find_last_of('.');
  // A dot before the name belongs to a folder: "a.b/file" becomes "a.b/file.tmp".
  if (dot == std::string::npos || dot <= nameStart) return path + "." + extension;
  return path.substr(0, dot + 1) + extension;
}

}  // namespace sondrel
