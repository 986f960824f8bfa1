/*
 * Turns artist names into compiled patterns and looks for them in text. buildPattern does the
 * costly work, artistPattern keeps its results per thread, and artistPatterns and mentionsArtist
 * go through that cache. The patterns come from lower-cased names, so the searched text has to be
 * lower-cased as well.
 */
#include "core/finder/artist_pattern.h"

#include <unicode/uchar.h>

#include <map>

#include "core/finder/bounded_pattern.h"

namespace sondrel::finder {

namespace {

// A letter, a number or "_", in any script.
bool isWordChar(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0 || c == u'_';
}

std::optional<ArtistPattern> buildPattern(const std::string& name) {
  icu::UnicodeString lowered = lowerCase(toUnicode(name));
  std::vector<icu::UnicodeString> runs;
  int total = 0;
  icu::UnicodeString run;
  // Does nothing when the run is empty, so several punctuation marks in a row add no empty runs.
  auto closeRun = [&] {
    if (run.isEmpty()) return;
    total += charCount(run);
    runs.push_back(run);
    run.remove();
  };
  // Steps by code point, so a character stored as two UTF-16 units is not split.
  for (int32_t i = 0; i < lowered.length(); i = lowered.moveIndex32(i, 1)) {
    UChar32 c = lowered.char32At(i);
    if (isWordChar(c)) {
      run.append(c);
    } else {
      closeRun();
    }
  }
  // A name ending in a word character has nothing after it to close its last run.
  closeRun();
  if (runs.empty() || total < 2) return std::nullopt;
  icu::UnicodeString body;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Other characters, or none, may stand between runs: "hollow pines" also matches "hollowpines"
    // and "hollow - pines".
    if (i > 0) body.append(u"[^\\p{L}\\p{N}_]*");
    body.append(quoteLiteral(runs[i]));
  }
  return ArtistPattern(compilePattern(boundedSource(body)));
}

constexpr std::size_t kCachedPatterns = 256;

}  // namespace

bool ArtistPattern::findsIn(const icu::UnicodeString& lowered) const {
  // Qualified, because the plain name would find this member instead of the free function.
  return finder::findsIn(*pattern_, lowered);
}

icu::UnicodeString ArtistPattern::blankOut(const icu::UnicodeString& lowered) const {
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to `lowered` without copying it, so that text has to outlive it.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(lowered, status));
  if (U_FAILURE(status)) return lowered;
  icu::UnicodeString out = matcher->replaceAll(icu::UnicodeString(u" "), status);
  return U_SUCCESS(status) ? out : lowered;
}

std::optional<ArtistPattern> artistPattern(const std::string& name) {
  // Every rule asks for the same few names once per candidate; compiling is
  // what costs, so each thread keeps the patterns of the names it last saw.
  thread_local std::map<std::string, std::optional<ArtistPattern>> cache;
  // An absent pattern is cached too, so names too short for one are not examined again.
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  // A full cache is emptied in one go. Results are returned by value, so those already handed out
  // are unaffected.
  if (cache.size() >= kCachedPatterns) cache.clear();
  return cache.emplace(name, buildPattern(name)).first->second;
}

std::vector<ArtistPattern> artistPatterns(const std::vector<std::string>& names) {
  std::vector<ArtistPattern> patterns;
  for (const auto& name : names) {
    if (auto pattern = artistPattern(name)) patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

bool mentionsArtist(const std::vector<std::string>& artists, const std::string& title,
                    const std::vector<std::string>& candidateArtists) {
  std::string joined = title;
  // The blank keeps the last word of one text from running into the first word of the next.
  for (const auto& name : candidateArtists) joined += " " + name;
  icu::UnicodeString lowered = lowerCase(toUnicode(joined));
  for (const auto& pattern : artistPatterns(artists)) {
    if (pattern.findsIn(lowered)) return true;
  }
  return false;
}

}  // namespace sondrel::finder
