/*
 * Decodes a percent-encoded path header between two checks: the raw characters are tested first,
 * and UTF-8 validity last, because an escape can yield a byte the first check would refuse.
 */
#include "host/x_path.h"

#include "core/runtime/utf8.h"

namespace sondrel {
namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> decodeXPath(std::string_view header) {
  for (char c : header) {
    auto byte = static_cast<unsigned char>(c);
    if (!(byte == '\t' || (byte >= 32 && byte <= 126))) return std::nullopt;
  }
  std::string decoded;
  decoded.reserve(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) {
    // Two characters must follow the sign: in "a%4" i + 2 equals the size, so "%" is copied as it
    // is. "%41" gives 4 * 16 + 1 = 65, the letter "A".
    if (header[i] == '%' && i + 2 < header.size()) {
      int high = hexValue(header[i + 1]);
      int low = hexValue(header[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += header[i];
  }
  if (!isValidUtf8(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace sondrel
