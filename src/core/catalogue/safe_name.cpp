#include "core/catalogue/safe_name.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>

#include "core/catalogue/text_fold.h"
#include "core/runtime/whitespace.h"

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

// Marks that reorder the text around them: "\u202Egnp.exe" shows as
// "exe.png". A name shows what it is.
bool isBidiControl(UChar32 c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
         c == 0x200F || c == 0x061C;
}

// Steps 2 to 7 in one pass: drop controls, direction marks and forbidden
// characters, replace separators and quotes, collapse white space to single
// blanks, trim.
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
    if (c <= 0x1F || c == 0x7F || isBidiControl(c)) continue;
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

// A leading "." hides a file or folder on most systems.
void trimLeadingDots(icu::UnicodeString& text) {
  int32_t start = 0;
  while (start < text.length() && (text[start] == u'.' || text[start] == u' ')) ++start;
  text.remove(0, start);
}

// Cuts whole characters off the end until the UTF-8 form fits in `bytes`.
void cutToBytes(icu::UnicodeString& text, int32_t bytes) {
  int32_t used = 0;
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    used += U8_LENGTH(c);
    if (used > bytes) {
      text.truncate(i);
      return;
    }
    i += U16_LENGTH(c);
  }
}

// Nothing a reader can see: only zero-width and other ignorable characters.
bool isInvisible(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) && !isWhitespace(c))
      return false;
    i += U16_LENGTH(c);
  }
  return true;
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
  trimLeadingDots(name);
  if (name.length() > limit) {
    int32_t cut = std::max(limit, 0);
    // Never keep the first half of a surrogate pair on its own.
    if (cut > 0 && U16_IS_LEAD(name[cut - 1])) --cut;
    name.truncate(cut);
    trimEnd(name, false);
  }
  cutToBytes(name, kNameByteLimit);
  trimEnd(name, true);
  if (name.isEmpty() || isInvisible(name)) return "_";
  // Windows takes a device name with any extension for the device too:
  // "con.txt" opens the console. The mark goes after the name's stem.
  int32_t stemEnd = name.indexOf(u'.');
  if (stemEnd < 0) stemEnd = name.length();
  while (stemEnd > 0 && name[stemEnd - 1] == u' ') --stemEnd;
  if (isReservedDeviceName(icu::UnicodeString(name, 0, stemEnd))) name.insert(stemEnd, u'_');
  return toUtf8(name);
}

}  // namespace sondrel::catalogue
