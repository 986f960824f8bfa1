/*
 * Resolves both the file and the folder on disk, then compares the two paths part by part.
 */
#include "host/path_inside.h"

#include "core/runtime/utf8_path.h"

namespace sondrel {
namespace fs = std::filesystem;

bool liesInside(const fs::path& path, const fs::path& root) {
  auto part = path.begin();
  for (const auto& rootPart : root) {
    // A path that ends first is outside: "/tools" is not in "/tools/bin", while "/tools" is inside
    // itself.
    if (part == path.end() || *part != rootPart) return false;
    ++part;
  }
  return true;
}

std::optional<std::string> regularFileInside(const std::string& path, const std::string& folder) {
  auto given = utf8Path(path);
  // A relative path means whatever folder the asker happens to run in.
  if (!given.is_absolute()) return std::nullopt;
  std::error_code error;
  // Canonical fails when any part is missing, so a nonexistent file ends as none.
  auto resolved = fs::canonical(given, error);
  if (error || !fs::is_regular_file(fs::status(resolved, error)) || error) return std::nullopt;
  auto root = fs::canonical(utf8Path(folder), error);
  if (error || !liesInside(resolved, root)) return std::nullopt;
  return pathText(resolved);
}

}  // namespace sondrel
