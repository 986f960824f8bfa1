/*
 * Screens text for nesting before the parser sees it, and prints values without failing on bad
 * bytes. Both parse functions share one template and so one depth limit and one failure result, a
 * discarded value that callers have to test for.
 */
#include "core/runtime/json_text.h"

#include "core/runtime/utf8.h"

namespace sondrel {

bool jsonDepthWithin(std::string_view text, int limit) {
  int depth = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    switch (text[at]) {
      case '"':
        for (++at; at < text.size() && text[at] != '"'; ++at) {
          // Steps over the escaped character, so an escaped quote does not end the string and
          // expose its brackets to the count.
          if (text[at] == '\\') ++at;
        }
        break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

namespace {
template <class Value>
Value parseBounded(std::string_view text) {
  if (!jsonDepthWithin(text)) return Value(Value::value_t::discarded);
  // The false turns off exceptions: malformed text also comes back as a discarded value.
  return Value::parse(text, nullptr, false);
}
}  // namespace

Json parseJson(std::string_view text) {
  return parseBounded<Json>(text);
}

nlohmann::json parsePlainJson(std::string_view text) {
  return parseBounded<nlohmann::json>(text);
}

std::string dumpJson(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void appendJsonString(std::string& out, std::string_view text) {
  // Almost every id and path needs no escape: those are copied as they are.
  bool plain = true;
  bool ascii = true;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    plain = byte >= 0x20 && c != '"' && c != '\\';
    if (!plain) break;
    ascii = ascii && byte < 0x80;
  }
  // ASCII is already valid UTF-8, so the full check runs only when a byte of 0x80 or above was
  // seen.
  if (plain && (ascii || isValidUtf8(text))) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += dumpJson(Json(text));
  }
}

}  // namespace sondrel
