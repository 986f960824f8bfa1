/*
 * Builds the variables for Spotify's search query and returns the answer raw or as a page;
 * searchCatalogue goes through spotifySearch with a fixed limit, while other callers choose their
 * own.
 */
#include "core/catalogue/spotify_search.h"

#include "core/catalogue/spotify_answers.h"
#include "core/catalogue/spotify_client.h"
#include "core/catalogue/spotify_mapping.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue {

using namespace spotify;

namespace {

// The limit of the search page's single request; spotifySearch starts at offset 0, so nothing
// beyond this is asked for.
constexpr int kPageSearchLimit = 50;

}  // namespace

Task<Json> spotifySearch(std::string text, int limit, CancelToken signal) {
  Json variables = Json::object();
  variables["searchTerm"] = text;
  variables["offset"] = 0;
  variables["limit"] = limit;
  variables["numberOfTopResults"] = 5;
  variables["includeAudiobooks"] = false;
  variables["includePreReleases"] = false;
  variables["includeAlbumPreReleases"] = false;
  variables["includeAuthors"] = false;
  variables["includeEpisodeContentRatingsV2"] = false;
  co_return co_await runPersistedQuery("searchDesktop", variables, "searchV2", signal);
}

Task<CataloguePage> searchCatalogue(std::string query, CancelToken signal) {
  Json answer = co_await spotifySearch(query, kPageSearchLimit, signal);
  co_return searchPage(query, answer);
}

}  // namespace sondrel::catalogue
