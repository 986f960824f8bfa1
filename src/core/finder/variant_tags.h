#pragma once
// Variant tags: the words that mark an upload as something other than the
// studio recording (cover, live, karaoke, slowed...), and which of them a
// candidate carries beyond what the track's own title says.

#include <set>
#include <string>
#include <vector>

namespace sondrel::finder {

using TagSet = std::set<std::string>;

// Matched as bounded words; a blank matches any whitespace run.
extern const std::vector<std::string> VARIANT_WORDS;
// Matched as plain substrings.
extern const std::vector<std::string> CJK_VARIANT_WORDS;
// The tags that count as live.
extern const std::vector<std::string> LIVE_WORDS;

TagSet variantTags(const std::string& text);
// The tags of a candidate title once the artists' names are blanked out, so
// a band called "The Cover Club" is no cover of itself.
TagSet variantTagsExcluding(const std::string& title, const std::vector<std::string>& artists);

// How a candidate's tags stand against the track title's own tags.
struct TagJudgement {
  TagSet extra;       // any of these rejects the candidate
  bool live = false;  // carries live tags that were allowed
};
TagJudgement judgeTags(const TagSet& trackTags, const std::string& candidateTitle,
                       const std::vector<std::string>& artists, bool allowLive);

}  // namespace sondrel::finder
