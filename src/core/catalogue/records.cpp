#include "core/catalogue/records.h"

#include "core/catalogue/json_path.h"

namespace sondrel::catalogue {

namespace {

void putText(Json& json, const char* key, const std::optional<std::string>& value) {
  if (value && !value->empty()) json[key] = *value;
}

template <class T>
void putValue(Json& json, const char* key, const std::optional<T>& value) {
  if (value) json[key] = *value;
}

const Json* field(const Json& json, const char* key) {
  auto it = json.find(key);
  return it == json.end() || it->is_null() ? nullptr : &*it;
}

std::string textAt(const Json& json, const char* key) {
  const Json* value = field(json, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::optional<std::string> optionalTextAt(const Json& json, const char* key) {
  std::string text = textAt(json, key);
  if (text.empty()) return std::nullopt;
  return text;
}

template <class T>
std::optional<T> numberAt(const Json& json, const char* key) {
  const Json* value = field(json, key);
  if (!value) return std::nullopt;
  return integerAs<T>(*value);
}

std::optional<bool> flagAt(const Json& json, const char* key) {
  const Json* value = field(json, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

template <class T>
std::optional<std::vector<T>> optionalListAt(const Json& json, const char* key) {
  const Json* value = field(json, key);
  if (!value || !value->is_array()) return std::nullopt;
  return listFromJson<T>(*value);
}

template <class T>
std::vector<T> listAt(const Json& json, const char* key) {
  return optionalListAt<T>(json, key).value_or(std::vector<T>{});
}

}  // namespace

std::optional<std::int64_t> nextSliceOffset(std::int64_t offset, std::int64_t rawCount,
                                            std::int64_t total) {
  if (rawCount <= 0 || offset + rawCount >= total) return std::nullopt;
  return offset + rawCount;
}

std::string joinArtistNames(const std::vector<ArtistRef>& artists) {
  std::string line;
  for (const auto& artist : artists) {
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
  value = {};
  if (!json.is_object()) return;
  value.name = textAt(json, "name");
  value.id = optionalTextAt(json, "id");
}

void to_json(Json& json, const DirectFile& value) {
  json = Json::object();
  json["url"] = value.url;
  json["fileName"] = value.fileName;
}

void from_json(const Json& json, DirectFile& value) {
  value = {};
  if (!json.is_object()) return;
  value.url = textAt(json, "url");
  value.fileName = textAt(json, "fileName");
}

void to_json(Json& json, const Track& value) {
  json = Json::object();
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
  if (value.direct) json["direct"] = *value.direct;
}

void from_json(const Json& json, Track& value) {
  value = {};
  if (!json.is_object()) return;
  value.id = textAt(json, "id");
  value.title = textAt(json, "title");
  value.artists = listAt<ArtistRef>(json, "artists");
  value.album = optionalTextAt(json, "album");
  value.albumId = optionalTextAt(json, "albumId");
  value.albumArtist = optionalTextAt(json, "albumArtist");
  value.durationMs = numberAt<std::int64_t>(json, "durationMs");
  value.cover = optionalTextAt(json, "cover");
  value.thumbnail = optionalTextAt(json, "thumbnail");
  value.trackNumber = numberAt<int>(json, "trackNumber");
  value.discNumber = numberAt<int>(json, "discNumber");
  value.tracksCount = numberAt<int>(json, "tracksCount");
  value.explicit_ = flagAt(json, "explicit");
  value.date = optionalTextAt(json, "date");
  value.year = numberAt<int>(json, "year");
  value.isrc = optionalTextAt(json, "isrc");
  value.preview = optionalTextAt(json, "preview");
  value.playcount = numberAt<std::int64_t>(json, "playcount");
  if (const Json* direct = field(json, "direct"); direct && direct->is_object()) {
    value.direct = direct->get<DirectFile>();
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
  value.id = textAt(json, "id");
  value.name = textAt(json, "name");
  value.image = optionalTextAt(json, "image");
}

void to_json(Json& json, const SearchAlbum& value) {
  json = Json::object();
  json["id"] = value.id;
  json["name"] = value.name;
  json["subtitle"] = value.subtitle;
  putText(json, "image", value.image);
}

void from_json(const Json& json, SearchAlbum& value) {
  value = {};
  if (!json.is_object()) return;
  value.id = textAt(json, "id");
  value.name = textAt(json, "name");
  value.subtitle = textAt(json, "subtitle");
  value.image = optionalTextAt(json, "image");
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
  if (value.kind != "artist") json["tracks"] = value.tracks;
  putValue(json, "nextOffset", value.nextOffset);
  putValue(json, "verified", value.verified);
  putText(json, "avatar", value.avatar);
  putValue(json, "monthlyListeners", value.monthlyListeners);
  putValue(json, "topTracks", value.topTracks);
  putText(json, "author", value.author);
  putText(json, "requested", value.requested);
  putValue(json, "query", value.query);
  putValue(json, "artists", value.artists);
  putValue(json, "albums", value.albums);
}

void from_json(const Json& json, CataloguePage& value) {
  value = {};
  if (!json.is_object()) return;
  value.kind = textAt(json, "kind");
  value.key = textAt(json, "key");
  value.id = optionalTextAt(json, "id");
  value.title = textAt(json, "title");
  value.subtitle = optionalTextAt(json, "subtitle");
  value.image = optionalTextAt(json, "image");
  value.color = optionalTextAt(json, "color");
  value.year = numberAt<int>(json, "year");
  value.total = numberAt<std::int64_t>(json, "total");
  value.tracks = listAt<Track>(json, "tracks");
  value.nextOffset = numberAt<std::int64_t>(json, "nextOffset");
  value.verified = flagAt(json, "verified");
  value.avatar = optionalTextAt(json, "avatar");
  value.monthlyListeners = numberAt<std::int64_t>(json, "monthlyListeners");
  value.topTracks = optionalListAt<Track>(json, "topTracks");
  value.author = optionalTextAt(json, "author");
  value.requested = optionalTextAt(json, "requested");
  if (const Json* query = field(json, "query"); query && query->is_string()) {
    value.query = query->get<std::string>();
  }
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
  value.id = textAt(json, "id");
  value.name = textAt(json, "name");
  value.type = optionalTextAt(json, "type");
  value.cover = optionalTextAt(json, "cover");
  value.year = numberAt<int>(json, "year");
  value.totalTracks = numberAt<int>(json, "totalTracks");
}

void to_json(Json& json, const Placement& value) {
  json = Json::object();
  json["order"] = value.order;
  json["number"] = value.number;
  putText(json, "subfolder", value.subfolder);
}

void from_json(const Json& json, Placement& value) {
  value = {};
  if (!json.is_object()) return;
  value.order = numberAt<int>(json, "order").value_or(0);
  value.number = numberAt<int>(json, "number").value_or(0);
  value.subfolder = optionalTextAt(json, "subfolder");
}

}  // namespace sondrel::catalogue
