#pragma once
// How a candidate's title holds the track's song name: as the whole of it,
// as a part that stands apart from other words ("Mara Vell - Stay (Audio)"),
// only inside other words ("Stay Awake", "Fireflies"), or not at all. And,
// for uploads matched by length alone, whether the title names another song
// in the script of the track's own title. Texts are folded, lower-cased and
// have the track's artist names blanked out.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/finder/title_words.h"

namespace sondrel::finder {

enum class TitleFitKind { exact, whole, partial, absent };

class TitleFit {
 public:
  TitleFit(const std::string& title, const std::optional<std::string>& album);

  TitleFitKind fitOf(const icu::UnicodeString& lowered) const;
  // Words in the script of the track's title, besides the song name, the
  // album's words and words that only describe an upload.
  bool namesAnotherSong(const icu::UnicodeString& lowered) const;

  // The song name without what follows it ("Song" of "Song (feat. X)").
  const TitlePattern& base() const { return variants_.back(); }

 private:
  bool standsApart(const icu::UnicodeString& lowered, const std::vector<TitleToken>& tokens,
                   int32_t start, int32_t end) const;
  bool isOtherWord(const TitleToken& token) const;

  std::vector<TitlePattern> variants_;  // the title, then its base part
  std::set<std::u16string> ownWords_;
  std::set<Script> scripts_;
};

}  // namespace sondrel::finder
