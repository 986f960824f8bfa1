#pragma once

#include <string>

namespace sondrel {

// The file next to `path` used while writing it: its extension replaced by
// `extension` ("settings.json" -> "settings.tmp"); a name without extension,
// or whose only dot is its first character, gets ".<extension>" appended.
std::string stagingPath(const std::string& path, const std::string& extension);

}  // namespace sondrel
