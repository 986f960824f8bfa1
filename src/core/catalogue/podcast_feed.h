#pragma once
// Turning a podcast's RSS feed into episode tracks whose audio is the feed's
// own file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/records.h"

namespace sondrel::catalogue {

// What the directory told about the show, laid over every episode.
struct FeedShow {
  std::string collectionId;
  std::string album;                   // the show's name, else the search term
  std::string artist;                  // the author, else the search term
  std::optional<std::string> artwork;  // the show's artwork
};

// "pod:<collection>:<position among kept episodes>:<UTF-16 length of url>"
std::string episodeId(const std::string& collectionId, std::size_t position,
                      std::string_view audioUrl);

// The episodes of the feed in document order: items without an http(s)
// enclosure and repeated audio URLs are left out. A text that is not XML
// gives no episodes.
std::vector<Track> readFeedEpisodes(std::string_view feedText, const FeedShow& show);

}  // namespace sondrel::catalogue
