#pragma once
// The one cleaning rule that turns any catalogue text into a file or folder
// name Windows accepts (and so every other system). It lives beside the
// catalogue because the podcast resolver and discography gathering name
// files too; the download pipeline re-exports it with its other naming rules.

#include <string>
#include <string_view>

namespace sondrel::catalogue {

inline constexpr int kDefaultNameLimit = 80;
// File systems allow 255 bytes per name; a cleaned name keeps room within
// them for " (n)" or a time stamp, an extension, and ".part" or ".lrc".
inline constexpr int kNameByteLimit = 200;

// NFC, no control characters or direction marks, no characters Windows
// forbids, single blanks, at most `limit` UTF-16 code units and
// kNameByteLimit bytes of UTF-8, no leading dots, no trailing dots or blanks,
// never empty or invisible and never a reserved device name. Never fails.
std::string safeName(std::string_view text, int limit = kDefaultNameLimit);

}  // namespace sondrel::catalogue
