#pragma once
// Path arithmetic on text, the way the core builds every path it hands the
// host.

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/runtime/path_separators.h"

namespace sondrel::paths {

inline constexpr std::string_view sep = kPathSeparator;

// Drops empty parts, trims separators between parts and joins with `sep`.
std::string join(std::initializer_list<std::string_view> parts);
// The text before the last separator when that lies past the first character;
// otherwise the path unchanged.
std::string dirname(std::string_view path);
// Whether `path` names something below `folder` by its text alone: `folder`,
// a separator, then parts none of which is empty, "." or "..". Neither is
// resolved on disk.
bool liesBelow(std::string_view path, std::string_view folder);

}  // namespace sondrel::paths
