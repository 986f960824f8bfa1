#pragma once
// Windows speaks UTF-16; the core speaks UTF-8. These convert at the edge.

#include <windows.h>

#include <string>
#include <string_view>

namespace sondrel::windows {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring widen(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);

// The path for the wide file functions: absolute, with backslashes, and with
// the "\\?\" prefix that lifts the 260-character limit.
std::wstring longPath(const std::string& path);

// The system's description of an error code, in UTF-8, without the line end.
std::string systemMessage(DWORD error);

}  // namespace sondrel::windows
