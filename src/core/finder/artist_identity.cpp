/*
 * Asks a search function for a name and compares the ids of the artists it lists with the track's
 * own. The function is a parameter, so anything returning the same answer shape will do;
 * catalogueSearch supplies the one that asks Spotify. confirmAliases starts one isArtistIdentity
 * check per name, which reduces artistIdentity's three answers to yes or no.
 */
#include "core/finder/artist_identity.h"

#include <algorithm>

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
  // In "spotify:artist:abc" this colon is at 14, so the id is the text from 15 on, "abc". An empty
  // kind, an empty id or a further colon gives none.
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

Task<Identity> artistIdentity(std::string name, ArtistIds artistIds, SpotifySearch search) {
  std::string trimmed = trim(name);
  // With no name to ask for or no ids to compare, the answer is settled without a request.
  if (trimmed.empty() || artistIds.empty()) co_return Identity::unknown;
  Json answer = co_await search(trimmed, kIdentityLimit);
  // Artists of exactly this name decide when there are any: "Hollow Pines"
  // is another band when both it and "The Hollow Pines" are listed.
  std::vector<std::string> listed;
  std::vector<std::string> sameName;
  for (const auto& item : listOf(jsonAt(answer, "artists", "items"))) {
    auto uri = textOf(jsonAt(item, "data", "uri"));
    auto id = uri ? idOfUri(*uri) : std::nullopt;
    // Entries without a usable uri count for nothing, so a list of only those ends in unknown.
    if (!id) continue;
    listed.push_back(*id);
    auto named = textOf(jsonAt(item, "data", "profile", "name"));
    if (named && compactTitle(*named) == compactTitle(trimmed)) sameName.push_back(*id);
  }
  if (listed.empty()) co_return Identity::unknown;
  // Exact matches replace the full list: if a and b are listed and only b has this very name, a
  // track by a gets someoneElse.
  const auto& deciding = sameName.empty() ? listed : sameName;
  bool ours = std::any_of(deciding.begin(), deciding.end(),
                          [&](const std::string& id) { return artistIds.contains(id); });
  co_return ours ? Identity::ours : Identity::someoneElse;
}

Task<bool> isArtistIdentity(std::string name, ArtistIds artistIds, SpotifySearch search) {
  co_return co_await artistIdentity(std::move(name), std::move(artistIds), std::move(search)) ==
      Identity::ours;
}

Task<std::vector<std::string>> confirmAliases(std::vector<std::string> names, ArtistIds artistIds,
                                              SpotifySearch search) {
  std::vector<std::string> confirmed;
  if (names.empty() || artistIds.empty()) co_return confirmed;
  std::vector<Future<bool>> checks;
  // Every check is spawned before the first is awaited, so they overlap.
  for (const auto& name : names) checks.push_back(spawn(isArtistIdentity(name, artistIds, search)));
  // Waiting by index keeps the order of `names`, whichever check finishes first.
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
