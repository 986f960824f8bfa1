#pragma once
// Which scripts a title is written in: CJK titles get a search of their own,
// and runs of non-Latin letters in a title may be an artist's native name.

#include <string>
#include <vector>

namespace sondrel::finder {

// Kana, CJK ideographs, compatibility ideographs and Hangul.
extern const char* const CJK_CHARS;
// CJK_CHARS plus Cyrillic, Greek, Hebrew, Arabic, Devanagari and Thai.
extern const char* const NON_LATIN_CHARS;

bool containsCjk(const std::string& text);
// The maximal runs of NON_LATIN_CHARS characters, in order.
std::vector<std::string> nonLatinRuns(const std::string& text);

}  // namespace sondrel::finder
