/*
 * Splits a lower-cased title into words and separators and answers questions about the pieces:
 * whether a word only describes the upload, what script it is in, and where a track title occurs.
 * titleTokens is the base for scriptsOf and wordsOf. Its offsets and those of TitlePattern count
 * UTF-16 units, so the two can be compared as long as both come from the same unchanged text.
 */
#include "core/finder/title_words.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "core/finder/bounded_pattern.h"

namespace sondrel::finder {

namespace {

bool isWordChar(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) != 0;
}

bool isSeparatorChar(UChar32 c) {
  static const std::u16string separators = u"()[]{}【】「」『』《》〈〉<>\"|:•~,;·#";
  // Without the range check the cast would drop the high bits, and U+10028 would pass for an
  // opening bracket.
  return c <= 0xFFFF && separators.find(static_cast<char16_t>(c)) != std::u16string::npos;
}

// Words that join credits or start a credit: "feat.", "prod. by", "x".
bool isSeparatorWord(const icu::UnicodeString& word) {
  // Compared as a whole token: "by" separates, "bye" does not. The period of "feat." is no part of
  // the token.
  static const std::set<std::u16string> words = {u"feat", u"ft", u"featuring", u"prod",
                                                 u"with", u"by", u"x",         u"vs"};
  return words.contains(std::u16string(word.getBuffer(), word.length()));
}

// A dash or slash separates only with a blank beside it: "Song - Artist",
// but "twenty-two" and "AC/DC".
bool separatesWhenSpaced(UChar32 c) {
  return c == u'-' || c == u'/';
}

}  // namespace

// Scans once from left to right, so tokens come in order and never overlap. Steps go by code
// point, which keeps surrogate pairs whole.
std::vector<TitleToken> titleTokens(const icu::UnicodeString& lowered) {
  std::vector<TitleToken> tokens;
  const int32_t length = lowered.length();
  int32_t i = 0;
  while (i < length) {
    UChar32 c = lowered.char32At(i);
    int32_t next = lowered.moveIndex32(i, 1);
    if (isWordChar(c)) {
      int32_t end = next;
      while (end < length) {
        UChar32 d = lowered.char32At(end);
        int32_t after = lowered.moveIndex32(end, 1);
        // An apostrophe stays in a word only when another word character follows: "don't" is one
        // word, and "rockin' all" gives "rockin" and "all".
        bool innerApostrophe = d == u'\'' && after < length && isWordChar(lowered.char32At(after));
        if (!isWordChar(d) && !innerApostrophe) break;
        end = after;
      }
      TitleToken token{.start = i, .end = end, .text = icu::UnicodeString(lowered, i, end - i)};
      if (isSeparatorWord(token.text)) token.kind = TitleToken::Kind::separator;
      tokens.push_back(std::move(token));
      i = end;
      continue;
    }
    // One blank side is enough, and the ends of the text count as blank, so "song -artist" splits
    // too.
    bool spacedDash =
        separatesWhenSpaced(c) &&
        (i == 0 || next >= length || isWhitespace(lowered.char32At(lowered.moveIndex32(i, -1))) ||
         isWhitespace(lowered.char32At(next)));
    if (isSeparatorChar(c) || spacedDash) {
      tokens.push_back({.kind = TitleToken::Kind::separator,
                        .start = i,
                        .end = next,
                        .text = icu::UnicodeString(lowered, i, next - i)});
    }
    i = next;
  }
  return tokens;
}

bool isDescriptor(const icu::UnicodeString& word) {
  static const std::set<std::u16string> descriptors = {
      u"official",   u"officiel", u"oficial",    u"offizielles", u"audio",     u"video",
      u"videoclip",  u"clip",     u"music",      u"musik",       u"musica",    u"musikvideo",
      u"mv",         u"m",        u"v",          u"pv",          u"lyric",     u"lyrics",
      u"letra",      u"letras",   u"paroles",    u"testo",       u"legendado", u"traducao",
      u"sub",        u"subs",     u"subbed",     u"eng",         u"english",   u"romanized",
      u"rom",        u"han",      u"kan",        u"color",       u"coded",     u"visualizer",
      u"visualiser", u"hd",       u"hq",         u"4k",          u"8k",        u"1080p",
      u"720p",       u"remaster", u"remastered", u"version",     u"ver",       u"explicit",
      u"clean",      u"original", u"full",       u"song",        u"track",     u"single",
      u"new",        u"premiere", u"exclusive",  u"topic",       u"animated",  u"stereo",
      u"mono",       u"the",      u"from",       u"soundtrack",  u"ost",       u"and"};
  std::u16string text(word.getBuffer(), word.length());
  if (descriptors.contains(text)) return true;
  // Four digits that begin with 19 or 20 read as a year: 1999 and 2024 do, 1812 does not.
  bool year = text.size() == 4 && (text.starts_with(u"19") || text.starts_with(u"20")) &&
              text.find_first_not_of(u"0123456789") == std::u16string::npos;
  return year;
}

std::optional<Script> scriptOf(const icu::UnicodeString& word) {
  // The first letter with a script of its own decides, so "4k" is Latin by its "k". Letters shared
  // between scripts, such as the long vowel mark "ー", are passed over.
  for (int32_t i = 0; i < word.length(); i = word.moveIndex32(i, 1)) {
    UChar32 c = word.char32At(i);
    if (!u_isalpha(c)) continue;
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(c, &status)) {
      case USCRIPT_LATIN:
        return Script::latin;
      case USCRIPT_CYRILLIC:
        return Script::cyrillic;
      case USCRIPT_GREEK:
        return Script::greek;
      case USCRIPT_HAN:
      case USCRIPT_HIRAGANA:
      case USCRIPT_KATAKANA:
      case USCRIPT_HANGUL:
        return Script::cjk;
      case USCRIPT_COMMON:
      case USCRIPT_INHERITED:
        continue;
      default:
        return Script::other;
    }
  }
  return std::nullopt;
}

std::set<Script> scriptsOf(const icu::UnicodeString& lowered) {
  std::set<Script> scripts;
  for (const auto& token : titleTokens(lowered)) {
    if (auto script = scriptOf(token.text)) scripts.insert(*script);
  }
  return scripts;
}

bool isSpaced(Script script) {
  return script != Script::cjk;
}

std::set<std::u16string> wordsOf(const icu::UnicodeString& lowered) {
  std::set<std::u16string> words;
  for (const auto& token : titleTokens(lowered)) {
    if (token.kind == TitleToken::Kind::word) {
      words.emplace(token.text.getBuffer(), token.text.length());
    }
  }
  return words;
}

icu::UnicodeString withoutBrackets(const icu::UnicodeString& text) {
  static const std::u16string opening = u"([{【";
  static const std::u16string closing = u")]}】";
  icu::UnicodeString out;
  int depth = 0;
  for (int32_t i = 0; i < text.length(); ++i) {
    char16_t c = text.charAt(i);
    if (opening.find(c) != std::u16string::npos) {
      ++depth;
    } else if (closing.find(c) != std::u16string::npos) {
      // A closing bracket of any kind closes one level, and a stray one is dropped without effect
      // on the depth. An opening bracket left unclosed removes the rest of the text.
      if (depth > 0) --depth;
    } else if (depth == 0) {
      out.append(c);
    }
  }
  return out;
}

TitlePattern::TitlePattern(const std::string& title) {
  icu::UnicodeString compact = compactForm(toUnicode(title));
  // pattern_ stays empty; occurrences then finds nothing, foundIn is false and blankFirst returns
  // its text unchanged.
  if (compact.isEmpty()) return;
  const icu::UnicodeString gap = icu::UnicodeString(kWhitespaceClass, -1, US_INV) + u"*";
  icu::UnicodeString source;
  // Blanks are allowed between all characters: a title "ab c" is found in "abc" and in "a b c".
  // Quoting keeps characters such as "?" or "(" from acting as pattern syntax.
  for (int32_t i = 0; i < compact.length(); i = compact.moveIndex32(i, 1)) {
    if (i > 0) source.append(gap);
    source.append(quoteLiteral(icu::UnicodeString(compact.char32At(i))));
  }
  pattern_ = compilePattern(source);
}

std::vector<std::pair<int32_t, int32_t>> TitlePattern::occurrences(
    const icu::UnicodeString& lowered) const {
  std::vector<std::pair<int32_t, int32_t>> found;
  if (!pattern_) return found;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(lowered, status));
  // Matches do not overlap; a matcher error ends the search with those found so far.
  while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
    found.emplace_back(matcher->start(status), matcher->end(status));
  }
  return found;
}

bool TitlePattern::foundIn(const icu::UnicodeString& lowered) const {
  return pattern_ && findsIn(*pattern_, lowered);
}

// The blank keeps the words on either side from running together. It can change the text's length,
// so offsets taken from the old text may not fit the new one.
icu::UnicodeString TitlePattern::blankFirst(const icu::UnicodeString& lowered) const {
  auto found = occurrences(lowered);
  if (found.empty()) return lowered;
  icu::UnicodeString out(lowered);
  out.replace(found.front().first, found.front().second - found.front().first, u' ');
  return out;
}

}  // namespace sondrel::finder
