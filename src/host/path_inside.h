#pragma once
// Whether a path lies inside a folder, by what is really on disk: links and
// "." / ".." parts are resolved before the folders are compared. Portable
// (std::filesystem only), for every host.

#include <filesystem>
#include <optional>
#include <string>

namespace sondrel {

// Equal to `root` or below it, compared component by component so that
// "/tools-old" is not inside "/tools". Both must already be resolved.
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& root);

// The resolved path of the regular file at `path` when that lies inside
// `folder` (itself resolved); none for a relative path, nothing there, a
// folder or device, or a file elsewhere. Blocking.
std::optional<std::string> regularFileInside(const std::string& path, const std::string& folder);

}  // namespace sondrel
