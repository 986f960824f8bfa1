#pragma once
// Reading a video title as words: which words only describe the upload
// ("official", "lyrics", "4k"), where one part of a title ends (brackets,
// quotes, bars, a spaced dash, "feat."), which script a word is written in,
// and where a track title occurs whatever the spacing. The texts are folded
// (text_folding.h) and lower-cased first.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/finder/unicode_text.h"

namespace sondrel::finder {

enum class Script { latin, cyrillic, greek, cjk, other };

struct TitleToken {
  enum class Kind { word, separator };
  Kind kind = Kind::word;
  int32_t start = 0;  // UTF-16 offsets into the text
  int32_t end = 0;
  icu::UnicodeString text;
};

// Words are runs of letters and numbers (with inner apostrophes); a
// separator ends a part of the title; whitespace and other punctuation give
// no token.
std::vector<TitleToken> titleTokens(const icu::UnicodeString& lowered);

// Words that only describe an upload, and years.
bool isDescriptor(const icu::UnicodeString& word);

// The script of a word's letters; none for a word of numbers only.
std::optional<Script> scriptOf(const icu::UnicodeString& word);
std::set<Script> scriptsOf(const icu::UnicodeString& lowered);
// Scripts that put spaces between words; CJK text runs words together.
bool isSpaced(Script script);

// The words of a text, for comparing word sets.
std::set<std::u16string> wordsOf(const icu::UnicodeString& lowered);

// Removes every (), [], {} and 【】 part.
icu::UnicodeString withoutBrackets(const icu::UnicodeString& text);

// Where a title occurs in a lower-cased text, whitespace ignored on both
// sides, as [start, end) offsets.
class TitlePattern {
 public:
  explicit TitlePattern(const std::string& title);
  std::vector<std::pair<int32_t, int32_t>> occurrences(const icu::UnicodeString& lowered) const;
  bool foundIn(const icu::UnicodeString& lowered) const;
  // The first occurrence replaced by one blank.
  icu::UnicodeString blankFirst(const icu::UnicodeString& lowered) const;

 private:
  Pattern pattern_;  // none for a title without visible characters
};

}  // namespace sondrel::finder
