#pragma once
// The written forms of a track title that a candidate may carry, and the
// texts the YouTube search is asked with.

#include <string>
#include <vector>

namespace sondrel::finder {

// The title, then its base part (before " - " or a bracket) when that is a
// different, non-trivial text.
std::vector<std::string> titleVariants(const std::string& title);

// "Artist, Other - Title", then the title alone when it is written in CJK
// script: uploads of such songs often leave the Latin artist name out.
std::vector<std::string> youtubeQueries(const std::vector<std::string>& artists,
                                        const std::string& title);

// "Artist, Other - Title": the text of the first search on either site.
std::string searchText(const std::vector<std::string>& artists, const std::string& title);

}  // namespace sondrel::finder
