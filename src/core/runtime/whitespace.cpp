/*
 * Answers whitespace tests from one ICU set, built from the shared pattern on first use and never
 * freed.
 */
#include "core/runtime/whitespace.h"

#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace sondrel {

bool isWhitespace(UChar32 c) {
  static const icu::UnicodeSet* set = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto* built = new icu::UnicodeSet(icu::UnicodeString(kWhitespaceClass, -1, US_INV), status);
    if (U_FAILURE(status)) throw std::logic_error("whitespace class does not compile");
    // Freezing makes the set immutable, so several threads may read it at once.
    built->freeze();
    return built;
  }();
  return set->contains(c);
}

}  // namespace sondrel
