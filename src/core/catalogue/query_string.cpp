/*
 * Encodes text byte by byte, so a multi-byte UTF-8 character becomes several escapes, and joins
 * encoded pairs into a query.
 */
#include "core/catalogue/query_string.h"

namespace sondrel::catalogue {

std::string formEncode(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      encoded += static_cast<char>(c);
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      // High four bits first, then the low four: "é" (C3 A9 in UTF-8) becomes "%C3%A9".
      encoded += digits[c >> 4];
      encoded += digits[c & 15];
    }
  }
  return encoded;
}

std::string queryString(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string query;
  for (const auto& [key, value] : pairs) {
    // Even an empty key and value leave "=", so emptiness marks the first pair reliably.
    if (!query.empty()) query += '&';
    query += formEncode(key) + "=" + formEncode(value);
  }
  return query;
}

}  // namespace sondrel::catalogue
