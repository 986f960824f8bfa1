/*
 * Wraps ICU for the matching rules. The UTF-8 helpers convert to UTF-16, call the UnicodeString
 * version and convert back, so each rule has one implementation. The loops step by code point
 * instead of by UTF-16 unit, which keeps surrogate pairs whole.
 */
#include "core/finder/unicode_text.h"

#include <unicode/locid.h>

#include <stdexcept>

namespace sondrel::finder {

icu::UnicodeString lowerCase(const icu::UnicodeString& text) {
  icu::UnicodeString copy(text);
  copy.toLower(icu::Locale::getRoot());
  return copy;
}

icu::UnicodeString trim(const icu::UnicodeString& text) {
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && isWhitespace(text.char32At(start))) start = text.moveIndex32(start, 1);
  // Text made only of whitespace has already moved start up to end, so this loop is skipped and
  // the result is empty.
  while (end > start) {
    int32_t before = text.moveIndex32(end, -1);
    if (!isWhitespace(text.char32At(before))) break;
    end = before;
  }
  return icu::UnicodeString(text, start, end - start);
}

std::string trim(std::string_view utf8) {
  return toUtf8(trim(toUnicode(utf8)));
}

icu::UnicodeString compactForm(const icu::UnicodeString& text) {
  icu::UnicodeString lowered = lowerCase(text);
  icu::UnicodeString out;
  for (int32_t i = 0; i < lowered.length(); i = lowered.moveIndex32(i, 1)) {
    UChar32 c = lowered.char32At(i);
    if (!isWhitespace(c)) out.append(c);
  }
  return out;
}

std::string compactTitle(std::string_view text) {
  return toUtf8(compactForm(toUnicode(text)));
}

int charCount(const icu::UnicodeString& text) {
  return text.countChar32();
}

Pattern compilePattern(const icu::UnicodeString& source) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  std::shared_ptr<const icu::RegexPattern> pattern(
      icu::RegexPattern::compile(source, 0, where, status));
  if (U_FAILURE(status)) {
    throw std::logic_error("pattern does not compile: " + toUtf8(source));
  }
  return pattern;
}

bool findsIn(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to the text instead of copying it, so it must not outlive the argument. The
  // status is tested before the matcher is used, and an ICU error counts as no match.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
  return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

}  // namespace sondrel::finder
