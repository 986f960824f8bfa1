#pragma once
// The SHA-256 digest of bytes as 64 lower-case hex digits, for fixtures that
// publish checksums.

#include <string>

namespace sondrel::testing {

std::string sha256Hex(const std::string& bytes);

}  // namespace sondrel::testing
