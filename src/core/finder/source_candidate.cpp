#include "core/finder/source_candidate.h"

#include "core/catalogue/json_path.h"

namespace sondrel::finder {

namespace {

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

std::string textAt(const Json& json, const char* key) {
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::int64_t> integerAt(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  return catalogue::integerOf(*it);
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
  candidate = {};
  if (!json.is_object()) return;
  candidate.url = textAt(json, "url");
  candidate.title = textAt(json, "title");
  candidate.duration = integerAt(json, "duration");
  if (auto it = json.find("artists"); it != json.end() && it->is_array()) {
    for (const auto& name : *it) {
      if (name.is_string()) candidate.artists.push_back(name.get<std::string>());
    }
  }
  if (auto it = json.find("album"); it != json.end() && it->is_string()) {
    candidate.album = it->get<std::string>();
  }
  candidate.views = integerAt(json, "views");
  candidate.provider = textAt(json, "provider");
  auto rank = json.find("rank");
  candidate.rank = rank == json.end() ? 0 : catalogue::integerAs<int>(*rank).value_or(0);
}

}  // namespace sondrel::finder
