/*
 * Turns one page item into a Track by trying several sources for a field and keeping the first
 * that has a value. buildTrack first makes the checks that can refuse the item, then asks the
 * helpers for album, date and pictures. The item itself usually leads, but the album id and name
 * start from the page's context and the date from the schema record. The helpers share no state
 * and report a missing value as nullopt or an empty list, which is what lets the next source step
 * in.
 */
#include "core/catalogue/apple_track_builder.h"

#include <cmath>
#include <regex>

#include "core/catalogue/apple_links.h"
#include "core/catalogue/apple_page_data.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue::apple {
namespace {

// The order of the arguments is the order of preference. Pointers are used because an
// initializer_list cannot hold references; they are dereferenced unchecked, so each must point to
// a value.
std::optional<std::string> firstText(std::initializer_list<const Json*> values) {
  for (const auto* value : values) {
    if (auto text = textOf(*value)) return text;
  }
  return std::nullopt;
}

// A number is taken as milliseconds, a text goes through isoDurationMs. An unusable value gives
// nothing rather than zero, so that buildTrack moves on to the next source.
std::optional<std::int64_t> durationOf(const Json& value) {
  if (value.is_number()) {
    double ms = value.get<double>();
    if (!std::isfinite(ms) || ms <= 0) return std::nullopt;
    auto rounded = std::llround(ms);
    // A positive value can still round to zero, hence the second test: 0.4 gives nothing, 0.5
    // gives 1.
    return rounded > 0 ? std::optional<std::int64_t>(rounded) : std::nullopt;
  }
  if (auto text = textOf(value)) return isoDurationMs(*text);
  return std::nullopt;
}

std::optional<std::string> songIdOf(const Json& item) {
  if (auto id = idText(jsonAt(item, "contentDescriptor", "identifiers", "storeAdamID"))) return id;
  // The play parameters can describe something other than a song, so their id counts only when
  // their kind says so.
  if (textOf(jsonAt(item, "playParams", "kind")) == "song") {
    return idText(jsonAt(item, "playParams", "id"));
  }
  return std::nullopt;
}

// "apple:<storefront>:<album id>" of a content descriptor: its own id when it
// is an album, else the album link in its url.
std::optional<std::string> albumIdOf(const Json& descriptor, const std::string& storefront) {
  auto id = idText(jsonAt(descriptor, "identifiers", "storeAdamID"));
  if (id && isNumericId(*id) && textOf(jsonAt(descriptor, "kind")) == "album") {
    return "apple:" + storefront + ":" + *id;
  }
  if (auto url = textOf(jsonAt(descriptor, "url"))) {
    auto link = parseAppleLink(*url);
    // The id is written with the caller's storefront, so a link into another storefront must not
    // match. For "us" and album 123 the result is "apple:us:123".
    if (link && link->kind == "album" && link->storefront == storefront) {
      return "apple:" + storefront + ":" + link->id;
    }
  }
  return std::nullopt;
}

// The two fields are searched for separately, so one can be set without the other, or come from
// another source.
struct AlbumGuess {
  std::optional<std::string> id;
  std::optional<std::string> name;
};

AlbumGuess albumOf(const Json& item, const std::string& storefront, const TrackContext& context) {
  AlbumGuess guess;
  guess.id = context.albumId;
  if (!guess.id) {
    guess.id = albumIdOf(jsonAt(item, "playAction", "containerContentDescriptor"), storefront);
  }
  if (!guess.id) {
    auto albumId = idText(jsonAt(item, "contentDescriptor", "albumID"));
    if (albumId && isNumericId(*albumId)) guess.id = "apple:" + storefront + ":" + *albumId;
  }
  std::optional<std::string> linkId;
  std::optional<std::string> linkTitle;
  // The id comes from the first link that leads to an album, the title from the first such link
  // that has one. If the first has no title and the second does, the id is the first's and the
  // title the second's.
  for (const char* list : {"albumLinks", "tertiaryLinks"}) {
    for (const auto& link : listOf(jsonAt(item, list))) {
      auto id = albumIdOf(jsonAt(link, "segue", "destination", "contentDescriptor"), storefront);
      if (!id) continue;
      if (!linkId) linkId = id;
      if (!linkTitle) linkTitle = textOf(jsonAt(link, "title"));
    }
  }
  if (!guess.id) guess.id = linkId;
  if (!guess.id) guess.id = albumIdOf(jsonAt(context.schemaTrack, "inAlbum"), storefront);

  guess.name = context.albumName;
  if (!guess.name) guess.name = linkTitle;
  if (!guess.name) guess.name = firstText({&jsonAt(item, "albumName"), &jsonAt(item, "album")});
  if (!guess.name) guess.name = textOf(jsonAt(context.schemaTrack, "inAlbum", "name"));
  return guess;
}

std::vector<ArtistRef> artistsOf(const Json& item, const TrackContext& context) {
  std::vector<std::string> names;
  const auto& artistLinks = jsonAt(item, "artistLinks");
  // subtitleLinks is read only when artistLinks is not an array. An empty artistLinks array is
  // used as it stands, and the search goes on with the schema record.
  names = artistLinkNames(artistLinks.is_array() ? artistLinks : jsonAt(item, "subtitleLinks"));
  if (names.empty()) names = schemaArtistNames(jsonAt(context.schemaTrack, "byArtist"));
  if (names.empty()) {
    if (auto name = firstText({&jsonAt(item, "artistName"), &jsonAt(item, "artists")})) {
      names.push_back(*name);
    }
  }
  // Last resort; if this is empty too, buildTrack refuses the item.
  if (names.empty()) names = context.albumArtists;
  std::vector<ArtistRef> artists;
  for (auto& name : names) artists.push_back(ArtistRef{name, std::nullopt});
  return artists;
}

// Only the first date text found is tested for its shape; a later source is not tried when that
// one does not fit.
std::optional<std::string> dateOf(const Json& item, const TrackContext& context) {
  auto date = textOf(jsonAt(context.schemaTrack, "datePublished"));
  if (!date) date = textOf(jsonAt(item, "releaseDate"));
  if (!date) date = context.date;
  // Accepts a year, a year with a month, or a full date at the start of the text. buildTrack
  // depends on the four leading digits when it reads the year with stoi.
  static const std::regex shape(R"(^\d{4}(?:-\d{2}){0,2})");
  if (!date || !std::regex_search(*date, shape)) return std::nullopt;
  // Drops a time of day: "2024-05-17T07:00:00Z" becomes "2024-05-17", while "2024" stays as it is.
  return date->substr(0, 10);
}

std::optional<std::string> thumbnailOfCover(const std::optional<std::string>& cover) {
  static const std::string large = "/640x640bb.jpg";
  if (!cover) return std::nullopt;
  // The length is compared first because the subtraction would wrap round for a shorter address. A
  // cover with another ending is returned unchanged and then serves as its own thumbnail.
  if (cover->size() >= large.size() &&
      cover->compare(cover->size() - large.size(), large.size(), large) == 0) {
    return cover->substr(0, cover->size() - large.size()) + "/120x120bb.jpg";
  }
  return cover;
}

std::optional<int> smallCount(const Json& value) {
  auto count = countOf(value);
  // The upper limit keeps the cast to int in range; a larger count is dropped, not clamped.
  if (!count || *count > 1'000'000) return std::nullopt;
  return static_cast<int>(*count);
}

}  // namespace

std::vector<std::string> artistLinkNames(const Json& links) {
  std::vector<std::string> names;
  for (const auto& link : listOf(links)) {
    auto name = firstText({&jsonAt(link, "title"), &jsonAt(link, "name")});
    const auto& kind = jsonAt(link, "segue", "destination", "contentDescriptor", "kind");
    // A link that states no kind is taken for an artist, while one that states another kind is
    // skipped, so album links in a mixed list add no names.
    if (name && (kind.is_null() || textOf(kind) == "artist")) names.push_back(*name);
  }
  return names;
}

std::vector<std::string> schemaArtistNames(const Json& byArtist) {
  std::vector<std::string> names;
  auto add = [&](const Json& artist) {
    if (auto name = textOf(jsonAt(artist, "name"))) names.push_back(*name);
  };
  if (byArtist.is_array()) {
    for (const auto& artist : byArtist) add(artist);
  } else {
    add(byArtist);
  }
  return names;
}

std::optional<Track> buildTrack(const Json& item, const std::string& storefront,
                                const TrackContext& context) {
  auto songId = songIdOf(item);
  if (!songId || !isNumericId(*songId)) return std::nullopt;
  // songIdOf can take the id from the store identifiers without looking at the kind, so the kind
  // is tested here. An item without a kind is refused as well.
  if (textOf(jsonAt(item, "contentDescriptor", "kind")) != "song") return std::nullopt;
  if (jsonAt(item, "isDisabled") == true) return std::nullopt;

  const auto& schema = context.schemaTrack;
  auto title = firstText({&jsonAt(item, "title"), &jsonAt(item, "name"), &jsonAt(schema, "name")});
  auto duration = durationOf(jsonAt(item, "duration"));
  if (!duration) duration = durationOf(jsonAt(schema, "duration"));
  if (!duration) duration = durationOf(jsonAt(schema, "timeRequired"));
  auto artists = artistsOf(item, context);
  // Decided before the Track is made, so a returned track has a title, a length and at least one
  // artist.
  if (!title || !duration || artists.empty()) return std::nullopt;

  Track track;
  track.id = "apple:" + storefront + ":" + *songId;
  track.title = *title;
  track.artists = std::move(artists);
  auto album = albumOf(item, storefront, context);
  track.album = album.name;
  track.albumId = album.id;
  auto albumArtists = context.albumArtists.empty()
                          ? schemaArtistNames(jsonAt(schema, "inAlbum", "byArtist"))
                          : context.albumArtists;
  // Stays unset when neither the page nor the schema record names album artists; the track's own
  // artists are not put in their place.
  if (!albumArtists.empty()) track.albumArtist = joinNames(albumArtists);
  track.durationMs = duration;

  const auto& artwork = jsonAt(item, "artwork");
  // Cover and thumbnail go through the same order of item, page context and schema record, each on
  // its own.
  track.cover = artworkUrl(artwork, 640);
  if (!track.cover) track.cover = context.cover;
  if (!track.cover) track.cover = artworkUrl(jsonAt(schema, "image"), 640);
  track.thumbnail = artworkUrl(artwork, 120);
  if (!track.thumbnail) track.thumbnail = thumbnailOfCover(context.cover);
  if (!track.thumbnail) track.thumbnail = artworkUrl(jsonAt(schema, "image"), 120);

  track.trackNumber = smallCount(jsonAt(item, "trackNumber"));
  track.discNumber = smallCount(jsonAt(item, "discNumber"));
  track.tracksCount = context.trackCount;
  // Only a JSON true counts; a missing value or the text "true" gives false.
  track.explicit_ = jsonAt(item, "showExplicitBadge") == true;
  track.date = dateOf(item, context);
  if (track.date) track.year = std::stoi(track.date->substr(0, 4));
  track.isrc = firstText({&jsonAt(item, "isrc"), &jsonAt(schema, "isrcCode")});
  track.preview = firstText({&jsonAt(item, "previewUrl"), &jsonAt(schema, "audio", "contentUrl")});
  return track;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string line;
  for (const auto& name : names) {
    if (!line.empty()) line += ", ";
    line += name;
  }
  return line;
}

}  // namespace sondrel::catalogue::apple
