#include "core/catalogue/spotify_pages.h"

#include "core/catalogue/json_path.h"
#include "core/catalogue/spotify_client.h"
#include "core/catalogue/spotify_mapping.h"
#include "core/runtime/future.h"

namespace sondrel::catalogue {

using namespace spotify;

namespace {

constexpr int kEmbedPageSize = 100;

Json sliceVariables(const std::string& uri, std::int64_t offset, std::int64_t limit) {
  Json variables = Json::object();
  variables["uri"] = uri;
  variables["offset"] = offset;
  variables["limit"] = limit;
  return variables;
}

template <class T, class Build>
ListSlice<T> readSlice(const Json& list, std::int64_t offset, Build build) {
  const Json& items = listOf(jsonAt(list, "items"));
  std::vector<T> built;
  for (const auto& item : items) {
    if (auto record = build(item)) built.push_back(std::move(*record));
  }
  return makeSlice(std::move(built), offset, static_cast<std::int64_t>(items.size()),
                   integerOf(jsonAt(list, "totalCount")));
}

std::optional<Release> releaseFrom(const Json& item) {
  const Json& release = jsonAt(item, "releases", "items", 0);
  auto id = textOf(jsonAt(release, "id"));
  if (!id) id = idFromUri(jsonAt(release, "uri"));
  auto name = textOf(jsonAt(release, "name"));
  if (!id || !name) return std::nullopt;
  Release result;
  result.id = *id;
  result.name = *name;
  result.type = textOf(jsonAt(release, "type"));
  result.cover = largestImage(jsonAt(release, "coverArt", "sources"));
  if (auto year = integerOf(jsonAt(release, "date", "year"))) result.year = static_cast<int>(*year);
  if (auto count = integerOf(jsonAt(release, "tracks", "totalCount"))) {
    result.totalTracks = static_cast<int>(*count);
  }
  return result;
}

// The slice a failure turns into nothing; cancellation still ends the caller.
template <class T>
Task<std::optional<ListSlice<T>>> sliceOrNothing(Future<ListSlice<T>> pending) {
  try {
    co_return co_await pending.wait();
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

std::vector<Track> embedTracks(const Json& entity, const Track& context) {
  std::vector<Track> tracks;
  int position = 0;
  for (const auto& entry : listOf(jsonAt(entity, "trackList"))) {
    if (auto track = embedListEntry(entry, context, position)) tracks.push_back(std::move(*track));
    ++position;
  }
  return tracks;
}

// Without a first slice the embed page stands in; more may be loadable when
// it was full.
void fillTracks(CataloguePage& page, const std::optional<ListSlice<Track>>& slice,
                std::vector<Track> fallback, std::size_t embedEntries) {
  if (slice) {
    page.total = slice->total;
    page.tracks = slice->items;
    page.nextOffset = slice->next;
    return;
  }
  page.total = static_cast<std::int64_t>(fallback.size());
  page.tracks = std::move(fallback);
  if (embedEntries >= kEmbedPageSize) page.nextOffset = static_cast<std::int64_t>(embedEntries);
}

std::optional<std::string> firstText(const Json& entity, const char* key, const char* other) {
  auto text = textOf(jsonAt(entity, key));
  return text ? text : textOf(jsonAt(entity, other));
}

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

CataloguePage artistFromOverview(const Json& artist) {
  const Json& header = jsonAt(artist, "headerImage", "data");
  const Json& avatar = jsonAt(artist, "visuals", "avatarImage");
  CataloguePage page;
  page.title = textOf(jsonAt(artist, "profile", "name")).value_or("Unknown artist");
  page.verified = jsonAt(artist, "profile", "verified") == true;
  page.image = largestImage(jsonAt(header, "sources"));
  if (!page.image) page.image = largestImage(jsonAt(avatar, "sources"));
  page.avatar = largestImage(jsonAt(avatar, "sources"));
  page.color = textOf(jsonAt(header, "extractedColors", "colorRaw", "hex"));
  if (!page.color) page.color = textOf(jsonAt(avatar, "extractedColors", "colorRaw", "hex"));
  page.monthlyListeners = integerOf(jsonAt(artist, "stats", "monthlyListeners"));
  std::vector<Track> top;
  for (const auto& item : listOf(jsonAt(artist, "discography", "topTracks", "items"))) {
    if (auto track = artistTopTrack(item)) top.push_back(std::move(*track));
  }
  page.topTracks = std::move(top);
  return page;
}

CataloguePage artistFromEmbed(const Json& entity) {
  CataloguePage page;
  page.title = firstText(entity, "title", "name").value_or("Unknown artist");
  page.image = largestImage(jsonAt(entity, "visualIdentity", "image"));
  page.color = colourOf(jsonAt(entity, "visualIdentity", "backgroundBase"));
  page.topTracks = embedTracks(entity, Track{});
  return page;
}

}  // namespace

Task<ListSlice<Track>> albumTracks(std::string albumId, std::int64_t offset, std::int64_t limit,
                                   CancelToken signal) {
  Json album = co_await runPersistedQuery("queryAlbumTracks",
                                          sliceVariables("spotify:album:" + albumId, offset, limit),
                                          "albumUnion", signal);
  co_return readSlice<Track>(jsonAt(album, "tracksV2"), offset, albumTracksEntry);
}

Task<ListSlice<Track>> playlistTracks(std::string playlistId, std::int64_t offset,
                                      std::int64_t limit, CancelToken signal) {
  Json playlist = co_await runPersistedQuery(
      "fetchPlaylistContents", sliceVariables("spotify:playlist:" + playlistId, offset, limit),
      "playlistV2", signal);
  co_return readSlice<Track>(jsonAt(playlist, "content"), offset, playlistEntry);
}

Task<ListSlice<Release>> artistReleases(std::string artistId, std::int64_t offset,
                                        std::int64_t limit, CancelToken signal) {
  Json variables = sliceVariables("spotify:artist:" + artistId, offset, limit);
  variables["order"] = "DATE_DESC";
  Json artist =
      co_await runPersistedQuery("queryArtistDiscographyAll", variables, "artistUnion", signal);
  co_return readSlice<Release>(jsonAt(artist, "discography", "all"), offset, releaseFrom);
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
  if (!date) date = co_await firstTrackDate(entity, signal);
  const Json& images = jsonAt(entity, "visualIdentity", "image");
  auto cover = largestImage(images);
  if (!cover) cover = largestImage(jsonAt(entity, "coverArt", "sources"));

  Track context;
  context.album = firstText(entity, "title", "name");
  context.albumId = id;
  context.albumArtist = textOf(jsonAt(entity, "subtitle"));
  context.cover = cover;
  context.thumbnail = thumbnailImage(images);
  if (!context.thumbnail) context.thumbnail = cover;
  context.date = date;
  context.year = yearOf(date);

  auto slice = co_await sliceOrNothing(pending);
  if (slice) {
    for (auto& track : slice->items) {
      layOver(track, context, true);
      track.tracksCount = static_cast<int>(slice->total);
    }
  }

  CataloguePage page;
  page.kind = "album";
  page.key = "album:" + id;
  page.id = id;
  page.title = firstText(entity, "title", "name").value_or("Untitled");
  page.subtitle = textOf(jsonAt(entity, "subtitle"));
  page.image = cover;
  page.color = colourOf(jsonAt(entity, "visualIdentity", "backgroundBase"));
  page.year = context.year;
  fillTracks(page, slice, embedTracks(entity, context), listOf(jsonAt(entity, "trackList")).size());
  co_return page;
}

Task<CataloguePage> openPlaylist(std::string id, CancelToken signal) {
  auto pending = spawn(playlistTracks(id, 0, 100, signal));
  Json entity = co_await embedEntity("playlist", id, signal);
  auto slice = co_await sliceOrNothing(pending);

  CataloguePage page;
  page.kind = "playlist";
  page.key = "playlist:" + id;
  page.id = id;
  page.title = firstText(entity, "title", "name").value_or("Playlist");
  page.subtitle = textOf(jsonAt(entity, "subtitle"));
  page.image = largestImage(jsonAt(entity, "coverArt", "sources"));
  if (!page.image) page.image = largestImage(jsonAt(entity, "visualIdentity", "image"));
  page.color = colourOf(jsonAt(entity, "visualIdentity", "backgroundBase"));
  fillTracks(page, slice, embedTracks(entity, Track{}), listOf(jsonAt(entity, "trackList")).size());
  co_return page;
}

Task<CataloguePage> openArtist(std::string id, CancelToken signal) {
  Json variables = Json::object();
  variables["uri"] = "spotify:artist:" + id;
  variables["locale"] = "";
  variables["includePrerelease"] = true;
  std::optional<CataloguePage> page;
  try {
    Json artist =
        co_await runPersistedQuery("queryArtistOverview", variables, "artistUnion", signal);
    page = artistFromOverview(artist);
  } catch (const SpotifyError& error) {
    if (error.code == "not_found") throw;
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
  }
  if (!page) page = artistFromEmbed(co_await embedEntity("artist", id, signal));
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
  page.tracks = {std::move(track)};
  co_return page;
}

}  // namespace sondrel::catalogue
