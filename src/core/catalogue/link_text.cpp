/*
 * Small text helpers for links, none of which changes its argument.
 */
#include "core/catalogue/link_text.h"

#include <regex>

namespace sondrel::catalogue {

std::string trimText(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  auto first = text.find_first_not_of(space);
  // Blank text must leave here, since substr would throw for npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string regexEscape(const std::string& text) {
  static const std::string special = R"(\^$.|?*+()[]{}-/)";
  std::string escaped;
  for (char c : text) {
    // Puts a backslash before each special character, so "a.b" becomes "a\.b" and matches only
    // itself.
    if (special.find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

bool isWebAddress(const std::string& text) {
  static const std::regex pattern("^https?://", std::regex::icase);
  return std::regex_search(text, pattern);
}

}  // namespace sondrel::catalogue
