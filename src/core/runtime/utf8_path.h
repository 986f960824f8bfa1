#pragma once
// Paths are UTF-8 text in the core. A std::filesystem::path made from a plain
// string would read it in the system's code page on Windows; these go through
// char8_t, which every system reads as UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace sondrel {

inline std::filesystem::path utf8Path(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string pathText(const std::filesystem::path& path) {
  auto text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace sondrel
