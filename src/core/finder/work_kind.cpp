/*
 * Collects the words in a title that point to background sound, streams or loops instead of a
 * song. One bounded pattern, compiled on first use, finds them, and each match is stored with its
 * blanks collapsed, so repeated words count once.
 */
#include "core/finder/work_kind.h"

#include <memory>

#include "core/finder/bounded_pattern.h"

namespace sondrel::finder {

namespace {

// Entries must be lower-case, like the text they are matched against.
const std::vector<std::string> kOtherWorkWords = {
    "ambient",    "ambience",    "sleep",       "sleepy",      "sleeping",   "sounds",
    "soundscape", "radio",       "24/7",        "loop",        "loops",      "looped",
    "hour",       "hours",       "relaxing",    "relaxation",  "relax",      "meditation",
    "asmr",       "white noise", "brown noise", "study music", "spa music",  "yoga music",
    "binaural",   "frequency",   "hz",          "livestream",  "live stream"};

}  // namespace

TagSet otherWorkWords(const icu::UnicodeString& lowered) {
  static const Pattern words = boundedPattern(kOtherWorkWords);
  TagSet found;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(words->matcher(lowered, status));
  while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
    icu::UnicodeString word = matcher->group(status);
    std::string text;
    // Rebuilds the match with single blanks: "white \t noise" becomes "white noise". The cast to
    // unsigned char keeps bytes above 127 from turning negative.
    for (char c : toUtf8(word)) {
      if (isWhitespace(static_cast<UChar32>(static_cast<unsigned char>(c)))) {
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else {
        text += c;
      }
    }
    found.insert(text);
  }
  return found;
}

}  // namespace sondrel::finder
