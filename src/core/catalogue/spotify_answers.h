#pragma once
// Spotify's answers read into slices and pages, with no request of their
// own: the openers in spotify_pages.cpp and spotify_search.cpp fetch, these
// read. Every reader is lenient.

#include <cstdint>
#include <optional>
#include <string>

#include "core/catalogue/records.h"
#include "core/runtime/json.h"

namespace sondrel::catalogue {

// A slice of an album's tracks from its albumUnion answer.
ListSlice<Track> albumTracksSlice(const Json& album, std::int64_t offset);
// A slice of a playlist's tracks from its playlistV2 answer.
ListSlice<Track> playlistTracksSlice(const Json& playlist, std::int64_t offset);
// A slice of an artist's releases from the artistUnion answer.
ListSlice<Release> releasesSlice(const Json& artist, std::int64_t offset);

// The album page from its embed entity and, when it came, the first slice of
// its tracks; `date` is the release date found, if any.
CataloguePage albumPage(const std::string& id, const Json& entity,
                        std::optional<ListSlice<Track>> slice, std::optional<std::string> date);
CataloguePage playlistPage(const std::string& id, const Json& entity,
                           std::optional<ListSlice<Track>> slice);
// The artist page from the overview answer, or from the embed entity when the
// overview failed.
CataloguePage artistFromOverview(const Json& artist);
CataloguePage artistFromEmbed(const Json& entity);

// The search page from the searchV2 answer.
CataloguePage searchPage(const std::string& query, const Json& answer);

}  // namespace sondrel::catalogue
