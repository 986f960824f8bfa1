/*
 * Picks names out of candidates that may be other written forms of the artist, without deciding
 * whether they are. aliasCandidates scans a whole list and stops at a limit; namesToTellApart
 * looks at one candidate and has no limit. Both drop runs of non-Latin script that are part of the
 * track's title, compared in compact form.
 */
#include "core/finder/alias_candidates.h"

#include <algorithm>
#include <set>

#include "core/finder/artist_credit.h"
#include "core/finder/artist_pattern.h"
#include "core/finder/script_runs.h"
#include "core/finder/unicode_text.h"

namespace sondrel::finder {

std::vector<std::string> aliasCandidates(const Candidates& candidates, const std::string& title,
                                         const std::vector<std::string>& artists,
                                         std::size_t limit) {
  std::vector<std::string> found;
  if (limit == 0) return found;
  const std::string compactTrackTitle = compactTitle(title);
  const std::vector<ArtistPattern> patterns = artistPatterns(artists);
  std::set<std::string> seen;
  for (const auto& candidate : candidates) {
    // Uploader names go before the title's runs, so they win within a candidate when the limit is
    // near.
    std::vector<std::string> names = candidate.artists;
    for (auto& run : nonLatinRuns(candidate.title)) names.push_back(std::move(run));
    for (const auto& raw : names) {
      icu::UnicodeString name = trim(toUnicode(raw));
      if (charCount(name) < 2) continue;
      if (name.charAt(0) >= u'0' && name.charAt(0) <= u'9') continue;
      icu::UnicodeString lowered = lowerCase(name);
      // Marked as seen before the tests below, so a name that fails them is not tested again for
      // later candidates. Spellings that differ only in case count once, and the first is kept as
      // written.
      if (!seen.insert(toUtf8(lowered)).second) continue;
      // A piece of the title itself or the artist's known name is no alias.
      if (compactTrackTitle.find(toUtf8(compactForm(name))) != std::string::npos) continue;
      icu::UnicodeString probe = icu::UnicodeString(u" ") + lowered;
      bool known = std::any_of(patterns.begin(), patterns.end(),
                               [&](const auto& pattern) { return pattern.findsIn(probe); });
      if (known) continue;
      found.push_back(toUtf8(name));
      if (found.size() >= limit) return found;
    }
  }
  return found;
}

std::vector<std::string> namesToTellApart(const SourceCandidate& candidate,
                                          const std::string& title,
                                          const std::vector<std::string>& artists) {
  const std::string compactTrackTitle = compactTitle(title);
  const CreditNames names(artists);
  std::vector<std::string> found;
  for (const auto& run : nonLatinRuns(candidate.title)) {
    icu::UnicodeString name = trim(toUnicode(run));
    // Sharing even one script with the artists' names is enough to drop a run here.
    if (charCount(name) < 2 || names.sharesScript(lowerCase(name))) continue;
    if (compactTrackTitle.find(toUtf8(compactForm(name))) != std::string::npos) continue;
    found.push_back(toUtf8(name));
  }
  for (const auto& uploader : candidate.artists) {
    // An uploader equal to an artist in compact form needs no telling apart; only one that matches
    // through the looser credit key is reported.
    bool exactly = std::any_of(artists.begin(), artists.end(), [&](const std::string& artist) {
      return compactTitle(artist) == compactTitle(uploader);
    });
    if (!exactly && names.isOurs(lowerCase(toUnicode(uploader)))) found.push_back(trim(uploader));
  }
  return found;
}

}  // namespace sondrel::finder
