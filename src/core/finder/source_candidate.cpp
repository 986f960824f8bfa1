/*
 * Writes a search candidate as JSON and reads it back. Empty optionals are written as null, so the
 * keys are present either way. The explicit badge is not written, so a candidate that had it no
 * longer compares equal after the round trip.
 */
#include "core/finder/source_candidate.h"

#include "core/runtime/json_path.h"

namespace sondrel::finder {

namespace {

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

void to_json(Json& json, const SourceCandidate& candidate) {
  json = Json::object();
  json["url"] = candidate.url;
  json["title"] = candidate.title;
  json["duration"] = orNull(candidate.duration);
  json["artists"] = candidate.artists;
  json["album"] = orNull(candidate.album);
  json["views"] = orNull(candidate.views);
  json["provider"] = candidate.provider;
  json["rank"] = candidate.rank;
}

void from_json(const Json& json, SourceCandidate& candidate) {
  // Reset first, so a reused object keeps no old fields and its artists are not appended to
  // earlier ones.
  candidate = {};
  if (!json.is_object()) return;
  candidate.url = textOf(jsonAt(json, "url")).value_or("");
  candidate.title = textOf(jsonAt(json, "title")).value_or("");
  candidate.duration = integerOf(jsonAt(json, "duration"));
  for (const auto& name : listOf(jsonAt(json, "artists"))) {
    // A name that is not a string is dropped; the rest keep their order.
    if (name.is_string()) candidate.artists.push_back(name.get<std::string>());
  }
  if (const Json& album = jsonAt(json, "album"); album.is_string()) {
    candidate.album = album.get<std::string>();
  }
  candidate.views = integerOf(jsonAt(json, "views"));
  candidate.provider = textOf(jsonAt(json, "provider")).value_or("");
  candidate.rank = integerAs<int>(jsonAt(json, "rank")).value_or(0);
}

}  // namespace sondrel::finder
