/*
 * Romanizes both texts with ICU, cuts each into overlapping letter pairs and scores the pairs they
 * share. After romanizing, what is kept is plain ASCII, so the pairs can be cut by bytes.
 */
#include "core/finder/script_similarity.h"

#include <unicode/translit.h>

#include <cctype>
#include <map>
#include <memory>
#include <stdexcept>

#include "core/finder/unicode_text.h"

namespace sondrel::finder {

namespace {

const icu::Transliterator& romanizing() {
  // A transliterator is not safe to share between threads; each keeps its own.
  thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::Transliterator> built(icu::Transliterator::createInstance(
        icu::UnicodeString("Any-Latin; Latin-ASCII; Lower", -1, US_INV), UTRANS_FORWARD, where,
        status));
    if (U_FAILURE(status)) throw std::logic_error("romanizing is not available");
    return built;
  }();
  return *transliterator;
}

std::map<std::string, int> pairsOf(const std::string& letters) {
  std::map<std::string, int> pairs;
  // Written as i + 1 because size() - 1 would wrap round on an empty string; fewer than two
  // letters give no pairs.
  for (std::size_t i = 0; i + 1 < letters.size(); ++i) ++pairs[letters.substr(i, 2)];
  return pairs;
}

}  // namespace

std::string latinLetters(const std::string& text) {
  icu::UnicodeString romanized = toUnicode(text);
  romanizing().transliterate(romanized);
  std::string letters;
  for (char c : toUtf8(romanized)) {
    if (std::isalnum(static_cast<unsigned char>(c))) letters += c;
  }
  return letters;
}

double scriptSimilarity(const std::string& a, const std::string& b) {
  auto left = pairsOf(latinLetters(a));
  auto right = pairsOf(latinLetters(b));
  int total = 0, shared = 0;
  // Repeats count: "banana" (ba 1, an 2, na 2) and "bana" (ba, an, na once each) share 3 of 8
  // pairs, so 2 * 3 / 8 = 0.75.
  for (const auto& [pair, count] : left) {
    total += count;
    auto found = right.find(pair);
    if (found != right.end()) shared += std::min(count, found->second);
  }
  for (const auto& [pair, count] : right) total += count;
  return total == 0 ? 0.0 : 2.0 * shared / total;
}

}  // namespace sondrel::finder
