#include "core/finder/text_folding.h"

#include <unicode/translit.h>

#include <memory>
#include <stdexcept>

#include "core/finder/unicode_text.h"

namespace sondrel::finder {

namespace {

// NFKC first, so that full-width forms and compatibility letters reach the
// Latin and Han rules in their plain form. Only Han characters are
// simplified: the rule would also turn 「」 into Chinese quotes.
constexpr const char* kFolding = "NFKC; Latin-ASCII; [:Han:] Traditional-Simplified";

const icu::Transliterator& folding() {
  // A transliterator is not safe to share between threads; each keeps its own.
  thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::Transliterator> built(icu::Transliterator::createInstance(
        icu::UnicodeString(kFolding, -1, US_INV), UTRANS_FORWARD, where, status));
    if (U_FAILURE(status)) throw std::logic_error("text folding is not available");
    return built;
  }();
  return *transliterator;
}

}  // namespace

std::string foldText(std::string_view text) {
  icu::UnicodeString folded = toUnicode(text);
  folding().transliterate(folded);
  return toUtf8(folded);
}

std::vector<std::string> foldTexts(const std::vector<std::string>& texts) {
  std::vector<std::string> folded;
  folded.reserve(texts.size());
  for (const auto& text : texts) folded.push_back(foldText(text));
  return folded;
}

}  // namespace sondrel::finder
