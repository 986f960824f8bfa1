#pragma once
// The property every file or folder name made from outside text must keep.

#include <string>

#include "core/runtime/utf8.h"
#include "tests/fuzz/fuzz_check.h"

namespace sondrel::fuzz {

inline void requireSafeName(const std::string& name) {
  require(!name.empty(), "a name is never empty");
  require(name != "." && name != "..", "a name never points at a folder itself");
  require(name.find_first_of("/\\") == std::string::npos, "a name holds no path separator");
  for (unsigned char c : name) require(c >= 0x20 && c != 0x7F, "a name holds no control character");
  require(name.back() != '.' && name.back() != ' ', "a name ends in neither dot nor blank");
  require(isValidUtf8(name), "a name is valid UTF-8");
}

}  // namespace sondrel::fuzz
