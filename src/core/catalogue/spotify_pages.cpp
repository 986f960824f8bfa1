/*
 * Fetches Spotify data in coroutines and hands the JSON to mapping helpers that build the page
 * records. Albums and playlists start their first slice of 100 tracks, load the embed page
 * meanwhile, then join the two; the embed page is required, while a failed slice is passed on as
 * nothing. Artists ask the persisted query first and turn to the embed page only if that gives no
 * page. Tracks use the embed page alone. Cancelled is rethrown past each fallback, so it never
 * passes for an ordinary failure.
 */
#include "core/catalogue/spotify_pages.h"

#include "core/catalogue/spotify_answers.h"
#include "core/catalogue/spotify_client.h"
#include "core/catalogue/spotify_mapping.h"
#include "core/runtime/future.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue {

using namespace spotify;

namespace {

// Builds the variables that the album, playlist and artist list queries share; artistReleases adds
// its sort order on top. The uri is the full form, such as "spotify:album:" plus the id, not the
// bare id that callers pass in.
Json sliceVariables(const std::string& uri, std::int64_t offset, std::int64_t limit) {
  Json variables = Json::object();
  variables["uri"] = uri;
  variables["offset"] = offset;
  variables["limit"] = limit;
  return variables;
}

// The slice a failure turns into nothing; cancellation still ends the caller.
template <class T>
Task<std::optional<ListSlice<T>>> sliceOrNothing(Future<ListSlice<T>> pending) {
  try {
    co_return co_await pending.wait();
  } catch (const Cancelled&) {
    // Handlers are tried in order, so this one stands before the general one; otherwise a
    // cancelled open could go on and build a page without its slice.
    throw;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// Stands in for a missing album date: takes the first entry of the embed page's trackList and
// loads that track's own embed page. Gives nothing when the entry has no id or the load fails, so
// a missing date alone does not stop the album from opening.
Task<std::optional<std::string>> firstTrackDate(Json entity, CancelToken signal) {
  auto firstId = idFromUri(jsonAt(entity, "trackList", 0, "uri"));
  if (!firstId) co_return std::nullopt;
  try {
    co_return (co_await trackDetails(*firstId, signal)).date;
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace

Task<ListSlice<Track>> albumTracks(std::string albumId, std::int64_t offset, std::int64_t limit,
                                   CancelToken signal) {
  Json album = co_await runPersistedQuery("queryAlbumTracks",
                                          sliceVariables("spotify:album:" + albumId, offset, limit),
                                          "albumUnion", signal);
  co_return albumTracksSlice(album, offset);
}

Task<ListSlice<Track>> playlistTracks(std::string playlistId, std::int64_t offset,
                                      std::int64_t limit, CancelToken signal) {
  Json playlist = co_await runPersistedQuery(
      "fetchPlaylistContents", sliceVariables("spotify:playlist:" + playlistId, offset, limit),
      "playlistV2", signal);
  co_return playlistTracksSlice(playlist, offset);
}

Task<ListSlice<Release>> artistReleases(std::string artistId, std::int64_t offset,
                                        std::int64_t limit, CancelToken signal) {
  Json variables = sliceVariables("spotify:artist:" + artistId, offset, limit);
  // The order is fixed for every slice, so successive offsets continue the same list.
  variables["order"] = "DATE_DESC";
  Json artist =
      co_await runPersistedQuery("queryArtistDiscographyAll", variables, "artistUnion", signal);
  co_return releasesSlice(artist, offset);
}

Task<Track> trackDetails(std::string id, CancelToken signal) {
  Json entity = co_await embedEntity("track", id, signal);
  co_return trackFromDetails(entity, id);
}

Task<CataloguePage> openAlbum(std::string id, CancelToken signal) {
  // The first slice runs while the embed page loads.
  auto pending = spawn(albumTracks(id, 0, 100, signal));
  Json entity = co_await embedEntity("album", id, signal);
  auto date = dateOf(jsonAt(entity, "releaseDate", "isoString"));
  // Costs a further request, so it runs only when the album's embed page gave no date.
  if (!date) date = co_await firstTrackDate(entity, signal);
  // Joined last, so the slice can load during the requests above.
  auto slice = co_await sliceOrNothing(pending);
  co_return albumPage(id, entity, std::move(slice), date);
}

Task<CataloguePage> openPlaylist(std::string id, CancelToken signal) {
  auto pending = spawn(playlistTracks(id, 0, 100, signal));
  Json entity = co_await embedEntity("playlist", id, signal);
  auto slice = co_await sliceOrNothing(pending);
  co_return playlistPage(id, entity, std::move(slice));
}

Task<CataloguePage> openArtist(std::string id, CancelToken signal) {
  Json variables = Json::object();
  variables["uri"] = "spotify:artist:" + id;
  variables["locale"] = "";
  variables["includePrerelease"] = true;
  // Carries the result out of the try block: co_await is not allowed inside a handler, so the
  // embed fallback comes after it and runs when this is still empty.
  std::optional<CataloguePage> page;
  try {
    Json artist =
        co_await runPersistedQuery("queryArtistOverview", variables, "artistUnion", signal);
    page = artistFromOverview(artist);
  } catch (const SpotifyError& error) {
    // A missing artist is a final answer and goes to the caller. Any other Spotify error leaves
    // the page empty, and the embed page is tried.
    if (error.code == "not_found") throw;
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
  }
  if (!page) page = artistFromEmbed(co_await embedEntity("artist", id, signal));
  // Set here for both routes, so key and id come from the requested id whichever source filled the
  // rest.
  page->kind = "artist";
  page->key = "artist:" + id;
  page->id = id;
  co_return *page;
}

Task<CataloguePage> openTrack(std::string id, CancelToken signal) {
  Track track = co_await trackDetails(id, signal);
  CataloguePage page;
  page.kind = "track";
  page.key = "track:" + id;
  page.id = id;
  page.title = track.title;
  std::string names = joinArtistNames(track.artists);
  if (!names.empty()) page.subtitle = names;
  page.image = track.cover;
  page.year = track.year;
  page.total = 1;
  // The move has to come last, since title, artists, cover and year are read from the track above.
  page.tracks = {std::move(track)};
  co_return page;
}

}  // namespace sondrel::catalogue
