// The catalogue's commands: opening what the user typed, the further slices
// of long lists, album names and an artist's whole discography.

#include "core/app/app_service.h"
#include "core/catalogue/discography.h"
#include "core/catalogue/open_link.h"
#include "core/catalogue/spotify_completion.h"
#include "core/catalogue/spotify_error.h"
#include "core/catalogue/spotify_pages.h"

namespace sondrel::app {
namespace {

using namespace catalogue;

// Starts from an explicit array, so that a discography without tracks answers [] and not null.
Json placedTracksJson(const std::vector<PlacedTrack>& placed) {
  Json list = Json::array();
  for (const auto& entry : placed)
    list.push_back(Json{{"track", entry.track}, {"placement", entry.placement}});
  return list;
}

// Slice arguments: an offset, and the service's own page size by default.
template <class Fetch>
CommandTable::Handler sliceCommand(const char* idName, std::int64_t defaultLimit, Fetch fetch) {
  // The coroutine reads its captures from the lambda object, not from its own frame, so the
  // handler stored in the table has to stay in place until the call is finished. idName is kept as
  // a bare pointer, which holds because the callers pass string literals.
  return [idName, defaultLimit, fetch](Json args) -> Task<Json> {
    // Only a missing or null limit takes the default; a given one goes to the fetch as it is,
    // unclamped. For album_tracks, an offset of 200 without a limit asks for 100 tracks from 200
    // on.
    auto limit = optionalIntegerArg(args, "limit").value_or(defaultLimit);
    co_return co_await fetch(textArg(args, idName), integerArg(args, "offset"), limit);
  };
}

}  // namespace

void addCatalogueCommands(AppService& app) {
  app.handle("open_link",
             [](Json args) -> Task<Json> { co_return co_await openLink(textArg(args, "text")); });
  app.handle("album_tracks", sliceCommand("albumId", 100,
                                          [](std::string id, std::int64_t offset,
                                             std::int64_t limit) -> Task<ListSlice<Track>> {
                                            // Not a coroutine: it moves the id into the call and
                                            // hands the task on, so nothing of this lambda is
                                            // needed once it returns.
                                            return albumTracks(std::move(id), offset, limit);
                                          }));
  app.handle("playlist_tracks", sliceCommand("playlistId", 100,
                                             [](std::string id, std::int64_t offset,
                                                std::int64_t limit) -> Task<ListSlice<Track>> {
                                               return playlistTracks(std::move(id), offset, limit);
                                             }));
  // Releases come 30 to a slice by default, where the track lists use 100.
  app.handle("artist_releases", sliceCommand("artistId", 30,
                                             [](std::string id, std::int64_t offset,
                                                std::int64_t limit) -> Task<ListSlice<Release>> {
                                               return artistReleases(std::move(id), offset, limit);
                                             }));
  app.handle("album_names", [](Json args) -> Task<Json> {
    // A single entry that is not text fails the whole call before any name is looked up.
    co_return co_await albumNames(textListArg(args, "albumIds"));
  });
  app.handle("gather_discography", [](Json args) -> Task<Json> {
    co_return placedTracksJson(
        co_await gatherDiscography(textArg(args, "artistId"), textArg(args, "artistName")));
  });

  // Failures the page tells apart.
  app.commands().addErrorCoder([](const std::exception& error) -> Json {
    // Null means the failure is of another kind, and the table goes on to ask the next coder.
    return dynamic_cast<const UnsupportedLinkError*>(&error) ? Json("unsupported") : Json(nullptr);
  });
  app.commands().addErrorCoder([](const std::exception& error) -> Json {
    // The cast is made on the pointer, which gives null for another type of error; on a reference
    // it would throw. A Spotify failure passes on the code it carries.
    auto* spotify = dynamic_cast<const SpotifyError*>(&error);
    return spotify ? Json(spotify->code) : Json(nullptr);
  });
}

}  // namespace sondrel::app
