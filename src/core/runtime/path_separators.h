#pragma once
// The characters that separate the parts of a path on this system, and the
// one the core writes. Windows takes both slashes and writes backslashes.

#include <string_view>

namespace sondrel {

#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
inline constexpr std::string_view kPathSeparator = "\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
inline constexpr std::string_view kPathSeparator = "/";
#endif

}  // namespace sondrel
