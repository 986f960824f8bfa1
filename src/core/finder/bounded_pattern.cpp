/*
 * Builds regular expressions that find given words only as whole words: boundedPattern splits each
 * alternative at its blanks, escapes the pieces with quoteLiteral, and wraps the joined
 * alternatives with boundedSource before compiling.
 */
#include "core/finder/bounded_pattern.h"

namespace sondrel::finder {

icu::UnicodeString boundedSource(const icu::UnicodeString& body) {
  // Without the inner (?: ) group the look-arounds would bind to the first and the last
  // alternative only.
  return icu::UnicodeString(u"(?<![a-z0-9])(?:") + body + icu::UnicodeString(u")(?![a-z0-9])");
}

icu::UnicodeString quoteLiteral(const icu::UnicodeString& text) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 c = text.char32At(i);
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c > 0x7F;
    if (!plain) out.append(u'\\');
    out.append(c);
  }
  return out;
}

Pattern boundedPattern(const std::vector<std::string>& alternatives) {
  const icu::UnicodeString whitespaceRun =
      icu::UnicodeString(kWhitespaceClass, -1, US_INV) + icu::UnicodeString(u"+");
  icu::UnicodeString body;
  for (const auto& alternative : alternatives) {
    if (!body.isEmpty()) body.append(u'|');
    icu::UnicodeString word;
    bool first = true;
    icu::UnicodeString text = toUnicode(alternative);
    int32_t start = 0;
    // The bound is <= so that a trailing blank still gives a whitespace run: for "a " the second
    // pass starts at 2, the length, and adds the run and an empty piece.
    while (start <= text.length()) {
      int32_t blank = text.indexOf(u' ', start);
      int32_t end = blank < 0 ? text.length() : blank;
      if (!first) word.append(whitespaceRun);
      word.append(quoteLiteral(icu::UnicodeString(text, start, end - start)));
      first = false;
      if (blank < 0) break;
      start = blank + 1;
    }
    body.append(word);
  }
  return compilePattern(boundedSource(body));
}

}  // namespace sondrel::finder
