#pragma once
// UTF-8 checks on byte strings coming from the system or from processes.

#include <string>
#include <string_view>

namespace sondrel {

bool isValidUtf8(std::string_view bytes);
// Replaces every invalid sequence with U+FFFD.
std::string toValidUtf8(std::string_view bytes);

}  // namespace sondrel
