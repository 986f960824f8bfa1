#include "core/catalogue/spotify_search.h"

#include "core/catalogue/json_path.h"
#include "core/catalogue/spotify_client.h"
#include "core/catalogue/spotify_mapping.h"

namespace sondrel::catalogue {

using namespace spotify;

namespace {

constexpr int kPageSearchLimit = 50;

std::optional<Track> searchHit(const Json& item) {
  const Json& data = jsonAt(item, "item", "data");
  auto id = textOf(jsonAt(data, "id"));
  if (!id) id = idFromUri(jsonAt(data, "uri"));
  if (!id) return std::nullopt;
  const Json& album = jsonAt(data, "albumOfTrack");
  Track track;
  track.id = *id;
  track.title = textOf(jsonAt(data, "name")).value_or("Unknown title");
  track.artists = queryArtists(data);
  track.album = textOf(jsonAt(album, "name"));
  track.albumId = textOf(jsonAt(album, "id"));
  if (!track.albumId) track.albumId = idFromUri(jsonAt(album, "uri"));
  track.durationMs = integerOf(jsonAt(data, "duration", "totalMilliseconds"));
  const Json& covers = jsonAt(album, "coverArt", "sources");
  track.cover = largestImage(covers);
  track.thumbnail = thumbnailImage(covers);
  track.explicit_ = isExplicit(data);
  track.playcount = countOf(jsonAt(data, "playcount"));
  return track;
}

std::optional<SearchArtist> artistHit(const Json& item) {
  const Json& data = jsonAt(item, "data");
  auto id = idFromUri(jsonAt(data, "uri"));
  if (!id) return std::nullopt;
  return SearchArtist{*id, textOf(jsonAt(data, "profile", "name")).value_or("Unknown artist"),
                      largestImage(jsonAt(data, "visuals", "avatarImage", "sources"))};
}

std::optional<SearchAlbum> albumHit(const Json& item) {
  const Json& data = jsonAt(item, "data");
  auto id = idFromUri(jsonAt(data, "uri"));
  if (!id) return std::nullopt;
  std::string subtitle = joinArtistNames(queryArtists(data));
  if (auto year = integerOf(jsonAt(data, "date", "year"))) {
    subtitle += (subtitle.empty() ? "" : " · ") + std::to_string(*year);
  }
  return SearchAlbum{*id, textOf(jsonAt(data, "name")).value_or("Untitled"), subtitle,
                     largestImage(jsonAt(data, "coverArt", "sources"))};
}

template <class T, class Build>
std::vector<T> hits(const Json& list, Build build) {
  std::vector<T> found;
  for (const auto& item : listOf(jsonAt(list, "items"))) {
    if (auto hit = build(item)) found.push_back(std::move(*hit));
  }
  return found;
}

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
  CataloguePage page;
  page.kind = "search";
  page.key = "search:" + query;
  page.title = query;
  page.query = query;
  page.tracks = hits<Track>(jsonAt(answer, "tracksV2"), searchHit);
  page.artists = hits<SearchArtist>(jsonAt(answer, "artists"), artistHit);
  page.albums = hits<SearchAlbum>(jsonAt(answer, "albumsV2"), albumHit);
  co_return page;
}

}  // namespace sondrel::catalogue
