#pragma once
// The path header of a raw-body file write.

#include <optional>
#include <string>
#include <string_view>

namespace sondrel {

// Percent-decodes the header: "%" with two hex digits becomes that byte,
// everything else ("+" too, and a "%" without two hex digits) stays as it is.
// Answers nothing for a header that is not visible ASCII and tabs, or that
// decodes to invalid UTF-8.
std::optional<std::string> decodeXPath(std::string_view header);

inline constexpr const char* kXPathMissing = "x-path header missing";

}  // namespace sondrel
