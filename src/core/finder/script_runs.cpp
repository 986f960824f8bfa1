/*
 * Tests UTF-8 text against two regex character classes and pulls out runs of the wider one. Both
 * functions convert the text to UTF-16 for ICU and keep a pattern compiled once, on first use.
 */
#include "core/finder/script_runs.h"

#include "core/finder/unicode_text.h"

namespace sondrel::finder {

const char* const CJK_CHARS =
    "[\\x{3040}-\\x{30FF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}"
    "\\x{1100}-\\x{11FF}\\x{AC00}-\\x{D7AF}]";

const char* const NON_LATIN_CHARS =
    "[\\x{3040}-\\x{30FF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}"
    "\\x{1100}-\\x{11FF}\\x{AC00}-\\x{D7AF}"
    "\\x{0400}-\\x{04FF}\\x{0370}-\\x{03FF}\\x{0590}-\\x{05FF}\\x{0600}-\\x{06FF}"
    "\\x{0750}-\\x{077F}\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}\\x{0900}-\\x{097F}"
    "\\x{0E00}-\\x{0E7F}]";

bool containsCjk(const std::string& text) {
  static const Pattern cjk = compilePattern(icu::UnicodeString(CJK_CHARS, -1, US_INV));
  return findsIn(*cjk, toUnicode(text));
}

std::vector<std::string> nonLatinRuns(const std::string& text) {
  // The greedy "+" joins neighbouring letters even of different listed scripts, while a space or a
  // Latin letter ends the run: "Abc 봄비 путь" gives "봄비" and "путь".
  static const Pattern run =
      compilePattern(icu::UnicodeString(NON_LATIN_CHARS, -1, US_INV) + icu::UnicodeString(u"+"));
  std::vector<std::string> runs;
  icu::UnicodeString unicode = toUnicode(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(run->matcher(unicode, status));
  while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
    runs.push_back(toUtf8(matcher->group(status)));
  }
  return runs;
}

}  // namespace sondrel::finder
