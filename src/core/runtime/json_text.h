#pragma once
// JSON text crossing the core's edge. Reading bounds the nesting: copying,
// comparing or printing a value recurses once per level, so a small file
// nested a hundred thousand deep would exhaust the stack. Writing replaces
// invalid UTF-8 instead of failing with the library's own message.

#include <string>
#include <string_view>

#include "core/runtime/json.h"

namespace sondrel {

// Deeper than any answer or state file we read.
inline constexpr int kMaxJsonDepth = 256;

// Whether no array or object in the text nests deeper than `limit`. Strings
// are skipped; the text need not be valid JSON.
bool jsonDepthWithin(std::string_view text, int limit = kMaxJsonDepth);

// The value, or a discarded one when the text is not JSON or nests too deep.
Json parseJson(std::string_view text);
// The same with unordered objects, whose keys go in in logarithmic time: for
// large objects whose order does not matter on reading.
nlohmann::json parsePlainJson(std::string_view text);

// Appends the text as a JSON string, byte for byte as dumpJson writes it.
void appendJsonString(std::string& out, std::string_view text);

// Compact text, or indented by `indent` spaces; invalid UTF-8 becomes U+FFFD.
std::string dumpJson(const Json& value, int indent = -1);

}  // namespace sondrel
