/*
 * Turns loosely shaped JSON into Track records. The small readers answer an empty optional, an
 * empty list or a default where a value is absent or unusable, and the builders put those answers
 * together. Builders for list entries return nothing without a usable id, whereas trackFromDetails
 * gets its id from the caller and always returns a track. Covers and thumbnails share one width
 * rule, and embedListEntry finishes by laying the page's context over the entry through layOver.
 */
#include "core/catalogue/spotify_mapping.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/catalogue/link_text.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue::spotify {

namespace {

struct SizeMarker {
  const char* marker;
  int width;
};

// Used only for entries without a positive width of their own; the first marker found in the
// address decides.
constexpr SizeMarker kSizeMarkers[] = {
    {"ab67616d00004851", 64},  {"ab6761610000f178", 64},  {"ab67616100005174", 64},
    {"ab67616d00001e02", 300}, {"ab67616d0000b273", 640}, {"ab6761610000e5eb", 640},
};

// A width of 0 means that it is unknown.
struct SizedImage {
  std::string url;
  int width;
};

// Entries without a URL are dropped and the input order is kept, which the tie rules of
// largestImage and thumbnailImage depend on.
std::vector<SizedImage> imagesWithUrl(const Json& images) {
  std::vector<SizedImage> sized;
  for (const auto& image : listOf(images)) {
    if (auto url = textOf(jsonAt(image, "url"))) sized.push_back({*url, imageWidth(image)});
  }
  return sized;
}

// Treats 0 and negative numbers as unknown, so a duration of 0 leaves the field unset.
std::optional<std::int64_t> positive(const Json& value) {
  auto number = integerOf(value);
  if (!number || *number <= 0) return std::nullopt;
  return number;
}

// Keeps 0, unlike positive; layOver with onlyMissing later counts such a 0 as no value.
std::optional<int> smallInteger(const Json& value) {
  auto number = integerOf(value);
  if (!number) return std::nullopt;
  return static_cast<int>(*number);
}

template <class T>
bool hasValue(const std::optional<T>& value) {
  if (!value) return false;
  if constexpr (std::is_same_v<T, std::string>) return !value->empty();
  // bool is left out because false is a real answer: a track known not to be explicit must not
  // count as lacking the field.
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) return *value != 0;
  return true;
}

template <class T>
void copyField(std::optional<T>& to, const std::optional<T>& from, bool onlyMissing) {
  // An absent source never clears the target. With onlyMissing false, a present 0 or empty text
  // does replace a value: 3 overlaid with 0 becomes 0, but stays 3 when onlyMissing is true.
  if (!from || (onlyMissing && hasValue(to))) return;
  to = from;
}

void setAlbumCover(Track& track, const Json& albumOfTrack) {
  const Json& sources = jsonAt(albumOfTrack, "coverArt", "sources");
  track.cover = largestImage(sources);
  track.thumbnail = thumbnailImage(sources);
}

}  // namespace

// "spotify:" + a lower-case kind + ":" + letters and digits, read by hand: a
// regular expression recurses per character of a long answer.
std::optional<std::string> idFromUri(const Json& uri) {
  auto text = textOf(uri);
  constexpr std::string_view prefix = "spotify:";
  if (!text || !text->starts_with(prefix)) return std::nullopt;
  // In "spotify:track:abc" the prefix ends at 8 and the second colon is at 13, giving kind "track"
  // and id "abc".
  auto kindEnd = text->find(':', prefix.size());
  if (kindEnd == std::string::npos || kindEnd == prefix.size()) return std::nullopt;
  auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto isAlnum = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  std::string_view kind(text->data() + prefix.size(), kindEnd - prefix.size());
  std::string id = text->substr(kindEnd + 1);
  // The id is everything after the second colon, so a URI with further parts fails the
  // letters-and-digits test. The id's length is not checked here.
  if (id.empty() || !std::all_of(kind.begin(), kind.end(), isLower) ||
      !std::all_of(id.begin(), id.end(), isAlnum))
    return std::nullopt;
  return id;
}

// Answers 0 when nothing tells the width. Such an image can still be the largest if no other has a
// width, but never passes thumbnailImage's minimum.
int imageWidth(const Json& image) {
  if (auto width = positive(jsonAt(image, "width"))) return static_cast<int>(*width);
  if (auto width = positive(jsonAt(image, "maxWidth"))) return static_cast<int>(*width);
  auto url = textOf(jsonAt(image, "url")).value_or("");
  for (const auto& marker : kSizeMarkers) {
    if (url.find(marker.marker) != std::string::npos) return marker.width;
  }
  return 0;
}

std::optional<std::string> largestImage(const Json& images) {
  std::optional<SizedImage> best;
  for (auto& image : imagesWithUrl(images)) {
    // The strict comparison keeps the earlier image on a tie: of widths 300, 640 and 640 the
    // second is chosen.
    if (!best || image.width > best->width) best = image;
  }
  if (!best) return std::nullopt;
  return best->url;
}

std::optional<std::string> thumbnailImage(const Json& images) {
  auto sized = imagesWithUrl(images);
  // Also removes images of unknown width, which count as 0. From 640, 64 and 300 this leaves 640
  // and 300, and 300 is answered; if nothing is left, the full list goes to largestImage.
  std::erase_if(sized, [](const SizedImage& image) { return image.width < 100; });
  std::stable_sort(sized.begin(), sized.end(),
                   [](const SizedImage& a, const SizedImage& b) { return a.width < b.width; });
  if (!sized.empty()) return sized.front().url;
  return largestImage(images);
}

std::optional<std::string> colourOf(const Json& record) {
  auto red = integerOf(jsonAt(record, "red"));
  // Red alone decides whether there is a colour; a missing green or blue counts as 0, so a lone
  // red of 18 gives "rgb(18, 0, 0)".
  if (!red) return std::nullopt;
  auto channel = [&record](const char* name) {
    return std::to_string(integerOf(jsonAt(record, name)).value_or(0));
  };
  return "rgb(" + std::to_string(*red) + ", " + channel("green") + ", " + channel("blue") + ")";
}

std::optional<std::string> dateOf(const Json& text) {
  auto value = textOf(text);
  if (!value) return std::nullopt;
  // Cuts "2021-05-07T00:00:00Z" to "2021-05-07". A shorter text such as "2021" stays whole, and
  // the form is not checked.
  return value->substr(0, 10);
}

std::optional<int> yearOf(const std::optional<std::string>& date) {
  if (!date) return std::nullopt;
  std::string head = date->substr(0, 4);
  int year = 0;
  // Reads the leading digits of the first four characters, so "2021-05-07" gives 2021. Text that
  // does not start with a number gives nothing.
  auto [end, error] = std::from_chars(head.data(), head.data() + head.size(), year);
  if (error != std::errc() || end == head.data()) return std::nullopt;
  return year;
}

std::optional<std::int64_t> countOf(const Json& value) {
  if (value.is_number()) return integerOf(value);
  auto text = textOf(value);
  if (!text) return std::nullopt;
  std::int64_t count = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), count);
  // The whole text has to be consumed: "1234" is a count, "1,234" is not. A number too large for
  // 64 bits sets the error and gives nothing as well.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return count;
}

// A missing label reads as false, so the builders that use this always set the field.
bool isExplicit(const Json& entity) {
  return jsonAt(entity, "contentRating", "label") == "EXPLICIT";
}

std::vector<ArtistRef> queryArtists(const Json& entity) {
  std::vector<ArtistRef> artists;
  for (const auto& item : listOf(jsonAt(entity, "artists", "items"))) {
    auto name = textOf(jsonAt(item, "profile", "name"));
    // An artist without a name is dropped, but one without a usable URI is kept with an empty id.
    if (name) artists.push_back({*name, idFromUri(jsonAt(item, "uri"))});
  }
  return artists;
}

std::vector<ArtistRef> artistsFromText(const Json& text) {
  std::vector<ArtistRef> artists;
  std::string line = textOf(text).value_or("");
  std::size_t start = 0;
  // The end of the line acts as a last comma, and stepping past it ends the loop. For "A, B" the
  // pieces are "A" and " B", start becomes 5 and exceeds the length 4. Pieces that are blank after
  // trimming are skipped.
  while (start <= line.size()) {
    auto comma = std::min(line.find(',', start), line.size());
    std::string name = trimText(line.substr(start, comma - start));
    if (!name.empty()) artists.push_back({name, std::nullopt});
    start = comma + 1;
  }
  return artists;
}

// Reads no album name, id, cover or date; those fields stay unset in the result.
std::optional<Track> albumTracksEntry(const Json& item) {
  const Json& entity = jsonAt(item, "track");
  auto id = idFromUri(jsonAt(entity, "uri"));
  auto name = textOf(jsonAt(entity, "name"));
  if (!id || !name) return std::nullopt;
  Track track;
  track.id = *id;
  track.title = *name;
  track.artists = queryArtists(entity);
  track.durationMs = integerOf(jsonAt(entity, "duration", "totalMilliseconds"));
  track.trackNumber = smallInteger(jsonAt(entity, "trackNumber"));
  track.discNumber = smallInteger(jsonAt(entity, "discNumber"));
  track.explicit_ = isExplicit(entity);
  track.playcount = countOf(jsonAt(entity, "playcount"));
  return track;
}

std::optional<Track> playlistEntry(const Json& item) {
  const Json& wrapper = jsonAt(item, "itemV2");
  const Json& data = jsonAt(wrapper, "data");
  // Both the wrapper and its data must say that this is a track, so playlist items of other types
  // are left out.
  if (jsonAt(wrapper, "__typename") != "TrackResponseWrapper" ||
      jsonAt(data, "__typename") != "Track") {
    return std::nullopt;
  }
  auto id = idFromUri(jsonAt(data, "uri"));
  auto name = textOf(jsonAt(data, "name"));
  if (!id || !name) return std::nullopt;
  const Json& album = jsonAt(data, "albumOfTrack");
  Track track;
  track.id = *id;
  track.title = *name;
  track.artists = queryArtists(data);
  track.album = textOf(jsonAt(album, "name"));
  track.albumId = idFromUri(jsonAt(album, "uri"));
  auto albumArtists = queryArtists(album);
  // Only the first of the album's artists is kept.
  if (!albumArtists.empty()) track.albumArtist = albumArtists.front().name;
  track.durationMs = integerOf(jsonAt(data, "trackDuration", "totalMilliseconds"));
  setAlbumCover(track, album);
  track.trackNumber = smallInteger(jsonAt(data, "trackNumber"));
  track.discNumber = smallInteger(jsonAt(data, "discNumber"));
  track.explicit_ = isExplicit(data);
  track.date = dateOf(jsonAt(album, "date", "isoString"));
  track.year = yearOf(track.date);
  track.playcount = countOf(jsonAt(data, "playcount"));
  return track;
}

std::optional<Track> embedListEntry(const Json& entry, const Track& context, int position) {
  auto uri = textOf(jsonAt(entry, "uri")).value_or("");
  auto id = idFromUri(jsonAt(entry, "uri"));
  // Searching backwards from index 0 tests just the start of the text. This check is needed
  // because idFromUri accepts any lower-case kind, episodes included.
  if (uri.rfind("spotify:track:", 0) != 0 || !id) return std::nullopt;
  Track track;
  track.id = *id;
  track.title = textOf(jsonAt(entry, "title")).value_or("Unknown title");
  track.artists = artistsFromText(jsonAt(entry, "subtitle"));
  track.durationMs = positive(jsonAt(entry, "duration"));
  track.explicit_ = jsonAt(entry, "isExplicit") == true;
  // `position` counts from 0, so 4 becomes track number 5. Only in an album does the place in the
  // list serve as the track number.
  if (context.albumId) track.trackNumber = position + 1;
  // Has to come last, so that values of the context, a track number among them, replace what was
  // read or derived above.
  layOver(track, context, false);
  return track;
}

std::optional<Track> artistTopTrack(const Json& item) {
  const Json& entity = jsonAt(item, "track");
  auto id = textOf(jsonAt(entity, "id"));
  // The URI is a fallback for entries without a plain id field.
  if (!id) id = idFromUri(jsonAt(entity, "uri"));
  auto name = textOf(jsonAt(entity, "name"));
  if (!id || !name) return std::nullopt;
  const Json& album = jsonAt(entity, "albumOfTrack");
  Track track;
  track.id = *id;
  track.title = *name;
  track.artists = queryArtists(entity);
  track.album = textOf(jsonAt(album, "name"));
  track.albumId = idFromUri(jsonAt(album, "uri"));
  track.durationMs = integerOf(jsonAt(entity, "duration", "totalMilliseconds"));
  setAlbumCover(track, album);
  track.explicit_ = isExplicit(entity);
  track.discNumber = smallInteger(jsonAt(entity, "discNumber"));
  track.playcount = countOf(jsonAt(entity, "playcount"));
  return track;
}

Track trackFromDetails(const Json& entity, const std::string& id) {
  Track track;
  track.id = id;
  track.title = textOf(jsonAt(entity, "title"))
                    .value_or(textOf(jsonAt(entity, "name")).value_or("Unknown title"));
  for (const auto& artist : listOf(jsonAt(entity, "artists"))) {
    // Unlike queryArtists, this keeps an artist without a name, as an empty text; hence the check
    // of the first name before it becomes the album artist.
    track.artists.push_back(
        {textOf(jsonAt(artist, "name")).value_or(""), idFromUri(jsonAt(artist, "uri"))});
  }
  // The subtitle line is split only when the artist list gave no entries; these artists have no
  // ids.
  if (track.artists.empty()) track.artists = artistsFromText(jsonAt(entity, "subtitle"));
  if (!track.artists.empty() && !track.artists.front().name.empty()) {
    track.albumArtist = track.artists.front().name;
  }
  track.durationMs = positive(jsonAt(entity, "duration"));
  const Json& images = jsonAt(entity, "visualIdentity", "image");
  track.cover = largestImage(images);
  track.thumbnail = thumbnailImage(images);
  track.explicit_ = jsonAt(entity, "isExplicit") == true;
  track.date = dateOf(jsonAt(entity, "releaseDate", "isoString"));
  track.year = yearOf(track.date);
  return track;
}

// Each field is listed by hand, so one added to Track is not carried over until it gets a line
// here.
void layOver(Track& track, const Track& from, bool onlyMissing) {
  copyField(track.album, from.album, onlyMissing);
  copyField(track.albumId, from.albumId, onlyMissing);
  copyField(track.albumArtist, from.albumArtist, onlyMissing);
  copyField(track.durationMs, from.durationMs, onlyMissing);
  copyField(track.cover, from.cover, onlyMissing);
  copyField(track.thumbnail, from.thumbnail, onlyMissing);
  copyField(track.trackNumber, from.trackNumber, onlyMissing);
  copyField(track.discNumber, from.discNumber, onlyMissing);
  copyField(track.tracksCount, from.tracksCount, onlyMissing);
  copyField(track.explicit_, from.explicit_, onlyMissing);
  copyField(track.date, from.date, onlyMissing);
  copyField(track.year, from.year, onlyMissing);
  copyField(track.isrc, from.isrc, onlyMissing);
  copyField(track.preview, from.preview, onlyMissing);
  copyField(track.playcount, from.playcount, onlyMissing);
  copyField(track.direct, from.direct, onlyMissing);
}

}  // namespace sondrel::catalogue::spotify
