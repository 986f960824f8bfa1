/*
 * Converts between UTF-8 and ICU strings and folds case through them, each result being a new
 * string.
 */
#include "core/catalogue/text_fold.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>

namespace sondrel::catalogue {

icu::UnicodeString toUnicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), utf8.size()));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString nfkcLower(std::string_view text) {
  auto source = toUnicode(text);
  UErrorCode status = U_ZERO_ERROR;
  const auto* nfkc = icu::Normalizer2::getNFKCInstance(status);
  // The instance is used only if it was obtained. The same status then reports a failed normalize,
  // and either failure falls back to lower-casing the source as it came.
  icu::UnicodeString normalized = U_SUCCESS(status) ? nfkc->normalize(source, status) : source;
  if (U_FAILURE(status)) normalized = source;
  normalized.toLower(icu::Locale::getRoot());
  return normalized;
}

std::string lowerText(std::string_view text) {
  auto unicode = toUnicode(text);
  unicode.toLower(icu::Locale::getRoot());
  return toUtf8(unicode);
}

}  // namespace sondrel::catalogue
