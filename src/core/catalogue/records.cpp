/*
 * Converts the catalogue records to and from JSON, and holds the small rules for paging and artist
 * lines. The JSON library finds each to_json and from_json pair by the record's type, also for
 * nested values, so a page's tracks pass through the Track pair and their artists through the
 * ArtistRef pair. Writers start from an empty object and put required fields in directly, optional
 * ones through putText or putValue. Readers reset the record first and leave it at its defaults
 * when the value is not an object. A key must be spelled the same in both halves of a pair, or the
 * field is lost on reading.
 */
#include "core/catalogue/records.h"

#include "core/runtime/json_path.h"

namespace sondrel::catalogue {

namespace {

// An empty string counts as no value here, so a field set to "" is left out and reads back as
// unset.
void putText(Json& json, const char* key, const std::optional<std::string>& value) {
  if (value && !value->empty()) json[key] = *value;
}

// Whatever is present gets written, including 0, false, an empty list and an empty string. Use
// this instead of putText where empty means something other than unset.
template <class T>
void putValue(Json& json, const char* key, const std::optional<T>& value) {
  if (value) json[key] = *value;
}

// Keeps "no list" apart from "an empty list": a missing or mistyped field gives nothing, while []
// gives a list with no entries.
template <class T>
std::optional<std::vector<T>> optionalListAt(const Json& json, const char* key) {
  const Json& value = jsonAt(json, key);
  if (!value.is_array()) return std::nullopt;
  return listFromJson<T>(value);
}

// For plain vector members, where a missing list and an empty one mean the same.
template <class T>
std::vector<T> listAt(const Json& json, const char* key) {
  return optionalListAt<T>(json, key).value_or(std::vector<T>{});
}

}  // namespace

std::optional<std::int64_t> nextSliceOffset(std::int64_t offset, std::int64_t rawCount,
                                            std::int64_t total) {
  // With a total of 120, offset 50 and 50 entries lead to 100; offset 100 and 20 entries reach the
  // total and end the list. An empty slice ends it too, as the next offset would otherwise be the
  // same one again.
  if (rawCount <= 0 || offset + rawCount >= total) return std::nullopt;
  return offset + rawCount;
}

std::string joinArtistNames(const std::vector<ArtistRef>& artists) {
  std::string line;
  for (const auto& artist : artists) {
    // Nameless artists are skipped before the separator is added, so "A", "" and "B" give "A, B".
    if (artist.name.empty()) continue;
    if (!line.empty()) line += ", ";
    line += artist.name;
  }
  return line;
}

void to_json(Json& json, const ArtistRef& value) {
  json = Json::object();
  json["name"] = value.name;
  putText(json, "id", value.id);
}

void from_json(const Json& json, ArtistRef& value) {
  // Clears what a reused record held before, since the fields below are not all reached when the
  // value is not an object.
  value = {};
  if (!json.is_object()) return;
  value.name = textOf(jsonAt(json, "name")).value_or("");
  value.id = textOf(jsonAt(json, "id"));
}

void to_json(Json& json, const DirectFile& value) {
  json = Json::object();
  json["url"] = value.url;
  json["fileName"] = value.fileName;
}

void from_json(const Json& json, DirectFile& value) {
  value = {};
  if (!json.is_object()) return;
  value.url = textOf(jsonAt(json, "url")).value_or("");
  value.fileName = textOf(jsonAt(json, "fileName")).value_or("");
}

void to_json(Json& json, const Track& value) {
  json = Json::object();
  // The id, title and artists are written even when empty; the other fields appear only with a
  // value.
  json["id"] = value.id;
  json["title"] = value.title;
  json["artists"] = value.artists;
  putText(json, "album", value.album);
  putText(json, "albumId", value.albumId);
  putText(json, "albumArtist", value.albumArtist);
  putValue(json, "durationMs", value.durationMs);
  putText(json, "cover", value.cover);
  putText(json, "thumbnail", value.thumbnail);
  putValue(json, "trackNumber", value.trackNumber);
  putValue(json, "discNumber", value.discNumber);
  putValue(json, "tracksCount", value.tracksCount);
  putValue(json, "explicit", value.explicit_);
  putText(json, "date", value.date);
  putValue(json, "year", value.year);
  putText(json, "isrc", value.isrc);
  putText(json, "preview", value.preview);
  putValue(json, "playcount", value.playcount);
  // Present only on tracks that carry their own audio file; the nested object is written by the
  // DirectFile pair.
  if (value.direct) json["direct"] = *value.direct;
}

void from_json(const Json& json, Track& value) {
  value = {};
  if (!json.is_object()) return;
  value.id = textOf(jsonAt(json, "id")).value_or("");
  value.title = textOf(jsonAt(json, "title")).value_or("");
  value.artists = listAt<ArtistRef>(json, "artists");
  value.album = textOf(jsonAt(json, "album"));
  value.albumId = textOf(jsonAt(json, "albumId"));
  value.albumArtist = textOf(jsonAt(json, "albumArtist"));
  value.durationMs = integerAs<std::int64_t>(jsonAt(json, "durationMs"));
  value.cover = textOf(jsonAt(json, "cover"));
  value.thumbnail = textOf(jsonAt(json, "thumbnail"));
  value.trackNumber = integerAs<int>(jsonAt(json, "trackNumber"));
  value.discNumber = integerAs<int>(jsonAt(json, "discNumber"));
  value.tracksCount = integerAs<int>(jsonAt(json, "tracksCount"));
  value.explicit_ = flagOf(jsonAt(json, "explicit"));
  value.date = textOf(jsonAt(json, "date"));
  value.year = integerAs<int>(jsonAt(json, "year"));
  value.isrc = textOf(jsonAt(json, "isrc"));
  value.preview = textOf(jsonAt(json, "preview"));
  value.playcount = integerAs<std::int64_t>(jsonAt(json, "playcount"));
  // Being an object is enough to set `direct`. If the object lacks its url or file name, those
  // members are empty strings, so a set value does not prove a usable URL.
  if (const Json& direct = jsonAt(json, "direct"); direct.is_object()) {
    value.direct = direct.get<DirectFile>();
  }
}

void to_json(Json& json, const SearchArtist& value) {
  json = Json::object();
  json["id"] = value.id;
  json["name"] = value.name;
  putText(json, "image", value.image);
}

void from_json(const Json& json, SearchArtist& value) {
  value = {};
  if (!json.is_object()) return;
  value.id = textOf(jsonAt(json, "id")).value_or("");
  value.name = textOf(jsonAt(json, "name")).value_or("");
  value.image = textOf(jsonAt(json, "image"));
}

void to_json(Json& json, const SearchAlbum& value) {
  json = Json::object();
  json["id"] = value.id;
  json["name"] = value.name;
  // A plain string, so it is written even when empty, unlike the image below.
  json["subtitle"] = value.subtitle;
  putText(json, "image", value.image);
}

void from_json(const Json& json, SearchAlbum& value) {
  value = {};
  if (!json.is_object()) return;
  value.id = textOf(jsonAt(json, "id")).value_or("");
  value.name = textOf(jsonAt(json, "name")).value_or("");
  value.subtitle = textOf(jsonAt(json, "subtitle")).value_or("");
  value.image = textOf(jsonAt(json, "image"));
}

void to_json(Json& json, const CataloguePage& value) {
  json = Json::object();
  json["kind"] = value.kind;
  json["key"] = value.key;
  putText(json, "id", value.id);
  json["title"] = value.title;
  putText(json, "subtitle", value.subtitle);
  putText(json, "image", value.image);
  putText(json, "color", value.color);
  putValue(json, "year", value.year);
  putValue(json, "total", value.total);
  // Artist pages carry their songs in topTracks. Any entries in `tracks` are dropped here, and
  // reading such a page back gives an empty list.
  if (value.kind != "artist") json["tracks"] = value.tracks;
  putValue(json, "nextOffset", value.nextOffset);
  putValue(json, "verified", value.verified);
  putText(json, "avatar", value.avatar);
  putValue(json, "monthlyListeners", value.monthlyListeners);
  putValue(json, "topTracks", value.topTracks);
  putText(json, "author", value.author);
  putText(json, "requested", value.requested);
  // Written with putValue so that a search for empty text stays distinct from a page that has no
  // query.
  putValue(json, "query", value.query);
  // Present but empty lists are written as [], which keeps a search without hits apart from a page
  // that is no search.
  putValue(json, "artists", value.artists);
  putValue(json, "albums", value.albums);
}

void from_json(const Json& json, CataloguePage& value) {
  value = {};
  if (!json.is_object()) return;
  value.kind = textOf(jsonAt(json, "kind")).value_or("");
  value.key = textOf(jsonAt(json, "key")).value_or("");
  value.id = textOf(jsonAt(json, "id"));
  value.title = textOf(jsonAt(json, "title")).value_or("");
  value.subtitle = textOf(jsonAt(json, "subtitle"));
  value.image = textOf(jsonAt(json, "image"));
  value.color = textOf(jsonAt(json, "color"));
  value.year = integerAs<int>(jsonAt(json, "year"));
  // Taken as stored and not recounted from `tracks`, which may hold fewer entries when a page has
  // further slices or an entry was skipped as no object.
  value.total = integerAs<std::int64_t>(jsonAt(json, "total"));
  value.tracks = listAt<Track>(json, "tracks");
  value.nextOffset = integerAs<std::int64_t>(jsonAt(json, "nextOffset"));
  value.verified = flagOf(jsonAt(json, "verified"));
  value.avatar = textOf(jsonAt(json, "avatar"));
  value.monthlyListeners = integerAs<std::int64_t>(jsonAt(json, "monthlyListeners"));
  value.topTracks = optionalListAt<Track>(json, "topTracks");
  value.author = textOf(jsonAt(json, "author"));
  value.requested = textOf(jsonAt(json, "requested"));
  // Read directly and not through textOf, so that an empty query comes back as an empty string, as
  // the writer stored it.
  if (const Json& query = jsonAt(json, "query"); query.is_string()) {
    value.query = query.get<std::string>();
  }
  // These stay unset when the field is missing, matching what the writer leaves out.
  value.artists = optionalListAt<SearchArtist>(json, "artists");
  value.albums = optionalListAt<SearchAlbum>(json, "albums");
}

void to_json(Json& json, const Release& value) {
  json = Json::object();
  json["id"] = value.id;
  json["name"] = value.name;
  putText(json, "type", value.type);
  putText(json, "cover", value.cover);
  putValue(json, "year", value.year);
  putValue(json, "totalTracks", value.totalTracks);
}

void from_json(const Json& json, Release& value) {
  value = {};
  if (!json.is_object()) return;
  value.id = textOf(jsonAt(json, "id")).value_or("");
  value.name = textOf(jsonAt(json, "name")).value_or("");
  // Any text is accepted; it is not checked against the known release types.
  value.type = textOf(jsonAt(json, "type"));
  value.cover = textOf(jsonAt(json, "cover"));
  value.year = integerAs<int>(jsonAt(json, "year"));
  value.totalTracks = integerAs<int>(jsonAt(json, "totalTracks"));
}

void to_json(Json& json, const Placement& value) {
  json = Json::object();
  // Both numbers are written even when 0, so only the subfolder can be absent from the object.
  json["order"] = value.order;
  json["number"] = value.number;
  putText(json, "subfolder", value.subfolder);
}

void from_json(const Json& json, Placement& value) {
  value = {};
  if (!json.is_object()) return;
  // A missing or unreadable number falls back to 0, the same value a fresh Placement starts with.
  value.order = integerAs<int>(jsonAt(json, "order")).value_or(0);
  value.number = integerAs<int>(jsonAt(json, "number")).value_or(0);
  value.subfolder = textOf(jsonAt(json, "subfolder"));
}

}  // namespace sondrel::catalogue
