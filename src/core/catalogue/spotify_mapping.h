#pragma once
// Reading Spotify's JSON answers into catalogue records: the small field
// rules (ids, images, colours, dates, counts) and the track builders for
// each kind of list entry. Every reader is lenient.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/runtime/json.h"

namespace sondrel::catalogue::spotify {

// "spotify:<kind>:<id>" gives the id; anything else nothing.
std::optional<std::string> idFromUri(const Json& uri);

// Width of one image entry: width, maxWidth, then size markers in the URL.
int imageWidth(const Json& image);
// URL of the widest image with a URL (earliest on a tie).
std::optional<std::string> largestImage(const Json& images);
// URL of the narrowest image at least 100 wide, else the largest.
std::optional<std::string> thumbnailImage(const Json& images);

// "rgb(r, g, b)" of a record with a numeric red.
std::optional<std::string> colourOf(const Json& record);
// The first 10 characters of a non-empty text.
std::optional<std::string> dateOf(const Json& text);
// The year leading a date.
std::optional<int> yearOf(const std::optional<std::string>& date);
// A number, or a decimal text.
std::optional<std::int64_t> countOf(const Json& value);
bool isExplicit(const Json& entity);

// `artists.items` of a query entity, with ids.
std::vector<ArtistRef> queryArtists(const Json& entity);
// A comma-separated artist line, names only.
std::vector<ArtistRef> artistsFromText(const Json& text);

// Builders, one per kind of list entry; nothing when the entry is no track.
std::optional<Track> albumTracksEntry(const Json& item);
std::optional<Track> playlistEntry(const Json& item);
// `context` fields win over the entry's own.
std::optional<Track> embedListEntry(const Json& entry, const Track& context, int position);
std::optional<Track> artistTopTrack(const Json& item);
Track trackFromDetails(const Json& entity, const std::string& id);

// Copies every field of `from` that has a value into `track` (all fields but
// id, title and artists); with onlyMissing, only where `track` has no value,
// where 0 and empty text count as none.
void layOver(Track& track, const Track& from, bool onlyMissing);

}  // namespace sondrel::catalogue::spotify
