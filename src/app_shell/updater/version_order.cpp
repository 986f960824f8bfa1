/*
 * Parses dotted versions into lists of numbers and orders two such lists, so that text is judged
 * once and comparison deals with integers alone.
 */
#include "app_shell/updater/version_order.h"

#include <algorithm>
#include <charconv>

namespace sondrel::updater {

std::optional<std::vector<unsigned long>> versionNumbers(const std::string& version) {
  std::string_view rest = version;
  if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
  std::vector<unsigned long> numbers;
  while (true) {
    auto dot = rest.find('.');
    auto part = rest.substr(0, dot);
    unsigned long number = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    // from_chars stops at the first character that is no digit, so "1.2-beta" fails on `end`, "1."
    // on the empty part, and a number too large on `error`.
    if (part.empty() || error != std::errc() || end != part.data() + part.size())
      return std::nullopt;
    numbers.push_back(number);
    if (dot == std::string_view::npos) return numbers;
    rest.remove_prefix(dot + 1);
  }
}

int compareVersions(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
  // {1, 2} against {1, 2, 1} compares 0 with 1 in the third round and answers -1.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    unsigned long left = i < a.size() ? a[i] : 0;
    unsigned long right = i < b.size() ? b[i] : 0;
    if (left != right) return left < right ? -1 : 1;
  }
  return 0;
}

}  // namespace sondrel::updater
