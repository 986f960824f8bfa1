#pragma once
// The one cleaning rule that turns any catalogue text into a file or folder
// name Windows accepts (and so every other system). It lives beside the
// catalogue because the podcast resolver and discography gathering name
// files too; the download pipeline re-exports it with its other naming rules.

#include <string>
#include <string_view>

namespace sondrel::catalogue {

inline constexpr int kDefaultNameLimit = 80;

// NFC, no control characters, no characters Windows forbids, single blanks,
// at most `limit` UTF-16 code units, no trailing dots or blanks, never empty
// and never a reserved device name. Never fails.
std::string safeName(std::string_view text, int limit = kDefaultNameLimit);

}  // namespace sondrel::catalogue
