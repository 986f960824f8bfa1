#pragma once
// Finding an artist's name inside a title or uploader line, whatever
// punctuation or spacing the uploader put between its words.

#include <optional>
#include <string>
#include <vector>

#include "core/finder/unicode_text.h"

namespace sondrel::finder {

class ArtistPattern {
 public:
  explicit ArtistPattern(Pattern pattern) : pattern_(std::move(pattern)) {}
  // `lowered` must already be lower-cased.
  bool findsIn(const icu::UnicodeString& lowered) const;
  // Every occurrence replaced by one blank.
  icu::UnicodeString blankOut(const icu::UnicodeString& lowered) const;

 private:
  Pattern pattern_;
};

// None for a name whose letters, numbers and "_" add up to fewer than two
// characters: such a name would be found everywhere.
std::optional<ArtistPattern> artistPattern(const std::string& name);
// The patterns of the names that have one, in order.
std::vector<ArtistPattern> artistPatterns(const std::vector<std::string>& names);

// True when any artist's name occurs in the candidate's title or uploaders.
bool mentionsArtist(const std::vector<std::string>& artists, const std::string& title,
                    const std::vector<std::string>& candidateArtists);

}  // namespace sondrel::finder
