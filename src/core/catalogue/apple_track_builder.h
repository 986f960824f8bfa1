#pragma once
// Building one Apple Music track from a page's item (server data) and the
// matching schema.org track, with the album context of the page.

#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/runtime/json.h"

namespace sondrel::catalogue::apple {

struct TrackContext {
  Json schemaTrack;  // null when the page had none for this song
  std::optional<std::string> albumId;
  std::optional<std::string> albumName;
  std::vector<std::string> albumArtists;
  std::optional<std::string> cover;
  std::optional<std::string> date;
  std::optional<int> trackCount;
};

// Names joined with ", ".
std::string joinNames(const std::vector<std::string>& names);
// The names of the artist links in a list of link records.
std::vector<std::string> artistLinkNames(const Json& links);
// The names in a schema.org byArtist value (one record or a list).
std::vector<std::string> schemaArtistNames(const Json& byArtist);

// Nothing when the item is no playable song or lacks a title, a length or
// artists.
std::optional<Track> buildTrack(const Json& item, const std::string& storefront,
                                const TrackContext& context);

}  // namespace sondrel::catalogue::apple
