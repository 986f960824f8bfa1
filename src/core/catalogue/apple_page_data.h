#pragma once
// Reading Apple Music's server-rendered item pages: the server data block,
// the schema.org blocks, and the small value formats inside them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime/json.h"

namespace sondrel::catalogue::apple {

struct PageData {
  Json serverData;                  // the serialized-server-data block, or null
  std::vector<Json> schemaObjects;  // every JSON-LD object, arrays and @graph lists opened
};

// Blocks that are missing or do not parse count as empty.
PageData readPageData(std::string_view html);

// An id as text, whether the answer wrote it as text or as a number.
std::optional<std::string> idText(const Json& value);
// 1 to 20 digits without a leading zero.
bool isNumericId(std::string_view id);
// A non-negative integer, else nothing.
std::optional<std::int64_t> countOf(const Json& value);

// Whether a content descriptor names this kind and id.
bool describes(const Json& descriptor, std::string_view kind, std::string_view id);

// The artwork template filled at `size` (640 covers, 120 thumbnails).
std::optional<std::string> artworkUrl(const Json& artwork, int size);
// "rgb(r, g, b)" of the artwork's background colour at half strength.
std::optional<std::string> artworkColor(const Json& artwork);

// "PT1H2M3.5S" in milliseconds, rounded; nothing for other texts and zero.
std::optional<std::int64_t> isoDurationMs(std::string_view text);

// The song count a footer line such as "12 songs, 48 minutes" states.
std::optional<std::int64_t> statedCountIn(std::string_view description);

}  // namespace sondrel::catalogue::apple
