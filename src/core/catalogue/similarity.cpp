/*
 * Scores two names in steps: both are reduced to folded letters and digits, then tested for
 * equality, then for containment, and last compared by the characters they share, whatever their
 * order.
 */
#include "core/catalogue/similarity.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>

#include "core/catalogue/text_fold.h"

namespace sondrel::catalogue {
namespace {

// Letters and digits only, after NFKC and lower-casing.
icu::UnicodeString comparable(std::string_view text) {
  auto folded = nfkcLower(text);
  icu::UnicodeString kept;
  for (int32_t i = 0; i < folded.length();) {
    UChar32 c = folded.char32At(i);
    i += U16_LENGTH(c);
    if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) kept.append(c);
  }
  return kept;
}

}  // namespace

double similarity(std::string_view a, std::string_view b) {
  auto first = comparable(a);
  auto second = comparable(b);
  if (first.isEmpty() || second.isEmpty()) return 0;
  if (first == second) return 100;
  if (first.indexOf(second) >= 0 || second.indexOf(first) >= 0) return 86;
  // Counts each character of the first text so that a repeated one matches only as often as it
  // occurs there. "aab" against "abb" pairs one a and one b, so the score is 2 * 2 / 6 * 75 = 50.
  std::map<UChar32, int> available;
  for (int32_t i = 0; i < first.length();) {
    UChar32 c = first.char32At(i);
    i += U16_LENGTH(c);
    ++available[c];
  }
  int matches = 0;
  for (int32_t i = 0; i < second.length();) {
    UChar32 c = second.char32At(i);
    i += U16_LENGTH(c);
    auto found = available.find(c);
    if (found != available.end() && found->second > 0) {
      --found->second;
      ++matches;
    }
  }
  // Lengths in UTF-16 code units, as the score has always been computed.
  return 2.0 * matches / (first.length() + second.length()) * 75;
}

}  // namespace sondrel::catalogue
