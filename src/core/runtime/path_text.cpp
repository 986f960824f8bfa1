/*
 * Cuts and joins paths as plain text without touching the disk. Both slashes count as separators
 * on every system when reading, while join puts only sep between parts.
 */
#include "core/runtime/path_text.h"

namespace sondrel::paths {
namespace {
constexpr std::string_view kSeparators = "/\\";

std::string_view trimEnd(std::string_view part) {
  auto end = part.find_last_not_of(kSeparators);
  return end == std::string_view::npos ? std::string_view{} : part.substr(0, end + 1);
}

std::string_view trimBoth(std::string_view part) {
  auto start = part.find_first_not_of(kSeparators);
  if (start == std::string_view::npos) return {};
  return trimEnd(part.substr(start));
}
}  // namespace

std::string join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  bool first = true;
  for (auto part : parts) {
    if (part.empty()) continue;
    if (!first) joined += sep;
    // Only the end of the first part is trimmed, which keeps an absolute path absolute: with "/"
    // as sep, "/" and "a" give "/a".
    joined += first ? trimEnd(part) : trimBoth(part);
    first = false;
  }
  return joined;
}

std::string dirname(std::string_view path) {
  auto at = path.find_last_of(kSeparators);
  // In "/a" the last separator is at 0, so the path comes back whole, not empty.
  if (at != std::string_view::npos && at > 0) return std::string(path.substr(0, at));
  return std::string(path);
}

bool liesBelow(std::string_view path, std::string_view folder) {
  folder = trimEnd(folder);
  // A separator must follow the folder's text, so "/database/x" is not below "/data". The size
  // test keeps that index in range.
  if (folder.empty() || path.size() <= folder.size() + 1 || !path.starts_with(folder) ||
      kSeparators.find(path[folder.size()]) == std::string_view::npos)
    return false;
  auto rest = path.substr(folder.size() + 1);
  for (;;) {
    auto end = rest.find_first_of(kSeparators);
    auto part = rest.substr(0, end);
    // A trailing separator leaves an empty last part, so "/data/x/" is refused.
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace sondrel::paths
