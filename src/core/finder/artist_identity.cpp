#include "core/finder/artist_identity.h"

#include "core/catalogue/spotify_search.h"
#include "core/finder/unicode_text.h"
#include "core/runtime/future.h"
#include "core/runtime/json_path.h"

namespace sondrel::finder {

namespace {

constexpr int kIdentityLimit = 5;

// "spotify:<kind>:<id>" -> id
std::optional<std::string> idOfUri(const std::string& uri) {
  constexpr std::string_view prefix = "spotify:";
  if (!uri.starts_with(prefix)) return std::nullopt;
  std::size_t colon = uri.find(':', prefix.size());
  if (colon == std::string::npos || colon == prefix.size()) return std::nullopt;
  std::string id = uri.substr(colon + 1);
  if (id.empty() || id.find(':') != std::string::npos) return std::nullopt;
  return id;
}

}  // namespace

SpotifySearch catalogueSearch() {
  return [](std::string text, int limit) -> Task<Json> {
    return catalogue::spotifySearch(std::move(text), limit);
  };
}

Task<bool> isArtistIdentity(std::string name, ArtistIds artistIds, SpotifySearch search) {
  std::string trimmed = trim(name);
  if (trimmed.empty() || artistIds.empty()) co_return false;
  Json answer = co_await search(trimmed, kIdentityLimit);
  for (const auto& item : listOf(jsonAt(answer, "artists", "items"))) {
    auto uri = textOf(jsonAt(item, "data", "uri"));
    if (!uri) continue;
    if (auto id = idOfUri(*uri); id && artistIds.contains(*id)) co_return true;
  }
  co_return false;
}

Task<std::vector<std::string>> confirmAliases(std::vector<std::string> names, ArtistIds artistIds,
                                              SpotifySearch search) {
  std::vector<std::string> confirmed;
  if (names.empty() || artistIds.empty()) co_return confirmed;
  std::vector<Future<bool>> checks;
  for (const auto& name : names) checks.push_back(spawn(isArtistIdentity(name, artistIds, search)));
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool yes = false;
    try {
      yes = co_await checks[i].wait();
    } catch (...) {
      // A failed lookup is a no for that name.
    }
    if (yes) confirmed.push_back(names[i]);
  }
  co_return confirmed;
}

}  // namespace sondrel::finder
