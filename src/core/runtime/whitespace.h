#pragma once
// The one whitespace set of the core, as a character test and as a pattern
// class, so that trimming, splitting and the compiled patterns agree.

#include <unicode/umachine.h>

namespace sondrel {

// Every Unicode white-space character: spaces of all widths, tabs, line
// breaks, the line and paragraph separators and the byte-order mark.
inline constexpr const char* kWhitespaceClass =
    "[\\t\\n\\x{0B}\\f\\r\\p{Zs}\\x{2028}\\x{2029}\\x{FEFF}]";
bool isWhitespace(UChar32 c);

}  // namespace sondrel
