#pragma once
// Reading the fields of a podcast feed entry as feeds actually write them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sondrel::catalogue {

// A publication date-time (RFC 822/2822 with a named or numeric zone, or ISO
// 8601) as the UTC date "YYYY-MM-DD"; nothing when it does not parse.
std::optional<std::string> feedDate(std::string_view text);

// A clock text ("3600", "45:10", "1:02:03") in milliseconds; nothing when
// empty, not numeric or negative.
std::optional<std::int64_t> clockDurationMs(std::string_view text);

// The file extension (with its dot) for an episode's audio: the URL path's
// own ending when it has one, else by MIME type, else ".mp3".
std::string guessExtension(std::string_view url, std::string_view mimeType);

}  // namespace sondrel::catalogue
