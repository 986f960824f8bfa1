#pragma once
// The records the catalogue hands to the rest of the app: tracks, opened
// pages, list slices, releases, search hits and download placements. A Track
// is stored as is inside queue.json, so its JSON field names are a file format.
//
// Writing leaves out fields that have no value; reading treats absent, null,
// mistyped and (for optional text) empty fields alike as no value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/json.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue {

struct ArtistRef {
  std::string name;
  std::optional<std::string> id;  // Spotify artist id, only where the answer carried its URI

  bool operator==(const ArtistRef&) const = default;
};

// A podcast episode's own audio file.
struct DirectFile {
  std::string url;
  std::string fileName;  // already cleaned, with extension

  bool operator==(const DirectFile&) const = default;
};

struct Track {
  std::string id;
  std::string title;
  std::vector<ArtistRef> artists;
  std::optional<std::string> album;
  std::optional<std::string> albumId;
  std::optional<std::string> albumArtist;
  std::optional<std::int64_t> durationMs;
  std::optional<std::string> cover;
  std::optional<std::string> thumbnail;
  std::optional<int> trackNumber;
  std::optional<int> discNumber;
  std::optional<int> tracksCount;
  std::optional<bool> explicit_;  // "explicit" in JSON; the plain name is a keyword
  std::optional<std::string> date;
  std::optional<int> year;
  std::optional<std::string> isrc;
  std::optional<std::string> preview;
  std::optional<std::int64_t> playcount;
  std::optional<DirectFile> direct;

  bool operator==(const Track&) const = default;
};

struct SearchArtist {
  std::string id;
  std::string name;
  std::optional<std::string> image;

  bool operator==(const SearchArtist&) const = default;
};

struct SearchAlbum {
  std::string id;
  std::string name;
  std::string subtitle;  // "Artist, Other · 2020", either part may be missing
  std::optional<std::string> image;

  bool operator==(const SearchAlbum&) const = default;
};

// What opening a link or running a search yields. Which fields are present
// depends on `kind`; the per-kind ones stay empty elsewhere.
struct CataloguePage {
  std::string kind;  // "album", "playlist", "artist", "track", "podcast", "search"
  std::string key;
  std::optional<std::string> id;
  std::string title;
  std::optional<std::string> subtitle;
  std::optional<std::string> image;
  std::optional<std::string> color;
  std::optional<int> year;
  std::optional<std::int64_t> total;
  std::vector<Track> tracks;  // not written for artist pages
  std::optional<std::int64_t> nextOffset;
  // artist
  std::optional<bool> verified;
  std::optional<std::string> avatar;
  std::optional<std::int64_t> monthlyListeners;
  std::optional<std::vector<Track>> topTracks;
  // podcast
  std::optional<std::string> author;
  std::optional<std::string> requested;
  // search
  std::optional<std::string> query;
  std::optional<std::vector<SearchArtist>> artists;
  std::optional<std::vector<SearchAlbum>> albums;

  bool operator==(const CataloguePage&) const = default;
};

// One entry of an artist's discography.
struct Release {
  std::string id;
  std::string name;
  std::optional<std::string> type;  // "ALBUM", "SINGLE", "EP", "COMPILATION"
  std::optional<std::string> cover;
  std::optional<int> year;
  std::optional<int> totalTracks;

  bool operator==(const Release&) const = default;
};

// Where one downloaded track goes within its batch.
struct Placement {
  int order = 0;
  int number = 0;
  std::optional<std::string> subfolder;

  bool operator==(const Placement&) const = default;
};

// One slice of a paged list.
template <class T>
struct ListSlice {
  std::vector<T> items;
  std::optional<std::int64_t> next;
  std::int64_t total = 0;

  bool operator==(const ListSlice&) const = default;
};

// The offset of the following slice: `offset + rawCount` when the service
// returned entries and more remain, else nothing. Entries that yielded no
// record still count.
std::optional<std::int64_t> nextSliceOffset(std::int64_t offset, std::int64_t rawCount,
                                            std::int64_t total);

// Builds a slice by that rule; without a stated total the raw count stands in.
template <class T>
ListSlice<T> makeSlice(std::vector<T> items, std::int64_t offset, std::int64_t rawCount,
                       std::optional<std::int64_t> total) {
  ListSlice<T> slice;
  slice.items = std::move(items);
  slice.total = total.value_or(rawCount);
  slice.next = nextSliceOffset(offset, rawCount, slice.total);
  return slice;
}

// Artist names joined with ", ".
std::string joinArtistNames(const std::vector<ArtistRef>& artists);

void to_json(Json& json, const ArtistRef& value);
void from_json(const Json& json, ArtistRef& value);
void to_json(Json& json, const DirectFile& value);
void from_json(const Json& json, DirectFile& value);
void to_json(Json& json, const Track& value);
void from_json(const Json& json, Track& value);
void to_json(Json& json, const SearchArtist& value);
void from_json(const Json& json, SearchArtist& value);
void to_json(Json& json, const SearchAlbum& value);
void from_json(const Json& json, SearchAlbum& value);
void to_json(Json& json, const CataloguePage& value);
void from_json(const Json& json, CataloguePage& value);
void to_json(Json& json, const Release& value);
void from_json(const Json& json, Release& value);
void to_json(Json& json, const Placement& value);
void from_json(const Json& json, Placement& value);

// Lenient list reader: entries that are not objects are skipped.
template <class T>
std::vector<T> listFromJson(const Json& json) {
  std::vector<T> items;
  if (!json.is_array()) return items;
  for (const auto& entry : json) {
    if (entry.is_object()) items.push_back(entry.get<T>());
  }
  return items;
}

template <class T>
void to_json(Json& json, const ListSlice<T>& slice) {
  json = Json::object();
  json["items"] = slice.items;
  json["next"] = slice.next ? Json(*slice.next) : Json(nullptr);
  json["total"] = slice.total;
}

template <class T>
void from_json(const Json& json, ListSlice<T>& slice) {
  slice = {};
  if (!json.is_object()) return;
  if (auto it = json.find("items"); it != json.end()) slice.items = listFromJson<T>(*it);
  if (auto it = json.find("next"); it != json.end()) slice.next = integerOf(*it);
  if (auto it = json.find("total"); it != json.end()) slice.total = integerOf(*it).value_or(0);
}

}  // namespace sondrel::catalogue
