#include "core/catalogue/safe_name.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>

#include "core/catalogue/text_fold.h"

namespace sondrel::catalogue {
namespace {

icu::UnicodeString nfc(std::string_view text) {
  auto source = toUnicode(text);
  UErrorCode status = U_ZERO_ERROR;
  const auto* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return source;
  auto normalized = normalizer->normalize(source, status);
  return U_FAILURE(status) ? source : normalized;
}

// Steps 2 to 7 in one pass: drop controls and forbidden characters, replace
// separators and quotes, collapse white space to single blanks, trim.
icu::UnicodeString replaceCharacters(const icu::UnicodeString& text) {
  icu::UnicodeString out;
  bool pendingBlank = false;
  auto put = [&](const icu::UnicodeString& piece) {
    if (pendingBlank && !out.isEmpty()) out.append(u' ');
    pendingBlank = false;
    out.append(piece);
  };
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    if (c <= 0x1F || c == 0x7F) continue;
    switch (c) {
      case u'/':
      case u'\\':
        put(u"-");
        continue;
      case u':':
        // " -" holds a blank of its own, which must merge with blanks around it.
        pendingBlank = true;
        put(u"-");
        continue;
      case u'"':
        put(u"'");
        continue;
      case u'<':
      case u'>':
      case u'|':
      case u'?':
      case u'*':
        continue;
      default:
        break;
    }
    if (isWhitespace(c)) {
      pendingBlank = true;
      continue;
    }
    put(icu::UnicodeString(c));
  }
  return out;
}

void trimEnd(icu::UnicodeString& text, bool dotsToo) {
  int32_t end = text.length();
  while (end > 0 && (text[end - 1] == u' ' || (dotsToo && text[end - 1] == u'.'))) --end;
  text.truncate(end);
}

bool isReservedDeviceName(const icu::UnicodeString& name) {
  icu::UnicodeString lower(name);
  lower.toLower(icu::Locale::getRoot());
  static const std::array<const char16_t*, 4> plain = {u"con", u"prn", u"aux", u"nul"};
  for (const auto* reserved : plain) {
    if (lower == reserved) return true;
  }
  if (lower.length() != 4) return false;
  bool numbered = lower.startsWith(u"com") || lower.startsWith(u"lpt");
  return numbered && lower[3] >= u'1' && lower[3] <= u'9';
}

}  // namespace

std::string safeName(std::string_view text, int limit) {
  auto name = replaceCharacters(nfc(text));
  if (name.length() > limit) {
    int32_t cut = std::max(limit, 0);
    // Never keep the first half of a surrogate pair on its own.
    if (cut > 0 && U16_IS_LEAD(name[cut - 1])) --cut;
    name.truncate(cut);
    trimEnd(name, false);
  }
  trimEnd(name, true);
  if (name.isEmpty()) return "_";
  if (isReservedDeviceName(name)) name.append(u'_');
  return toUtf8(name);
}

}  // namespace sondrel::catalogue
