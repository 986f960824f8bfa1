/*
 * Fills a track's gaps in stages: its own details when neither year nor date is known, a search
 * when the album id is missing, then the album's record. Album records are reached through the
 * current CatalogueCaches, shared by track completion and albumNames. A failed stage leaves the
 * track as far as it got, while completeSpotifyTrack lets cancellation through.
 */
#include "core/catalogue/spotify_completion.h"

#include <set>

#include "core/catalogue/catalogue_caches.h"
#include "core/catalogue/link_text.h"
#include "core/catalogue/spotify_client.h"
#include "core/catalogue/spotify_mapping.h"
#include "core/catalogue/spotify_pages.h"
#include "core/catalogue/spotify_search.h"
#include "core/runtime/future.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue {

using namespace spotify;

namespace {

constexpr int kAlbumSearchLimit = 10;

// Turns a failed track listing into nothing, so that lookUpAlbum can fall back to the embed
// entity's own list.
Task<std::optional<ListSlice<Track>>> firstSlice(Future<ListSlice<Track>> pending) {
  try {
    co_return co_await pending.wait();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

Task<AlbumInfo> lookUpAlbum(std::string albumId) {
  // Spawned before the embed page is awaited, so the two requests can overlap. A failure of the
  // embed page fails the whole lookup; a failure of the listing does not.
  auto pending = spawn(albumTracks(albumId, 0, 100));
  Json entity = co_await embedEntity("album", albumId);
  auto slice = co_await firstSlice(pending);

  AlbumInfo info;
  if (slice) {
    for (const auto& track : slice->items) {
      // A missing track number is stored as 0, which fill later treats as no value; a missing disc
      // number becomes disc 1.
      info.positions[track.id] = {track.trackNumber.value_or(0), track.discNumber.value_or(1)};
    }
    info.total = slice->total;
  } else {
    int position = 0;
    for (const auto& entry : listOf(jsonAt(entity, "trackList"))) {
      // Counted before the entry is checked, so an entry that is no track still takes up a place:
      // if the second of three is skipped, the third keeps position 3.
      ++position;
      auto uri = textOf(jsonAt(entry, "uri")).value_or("");
      auto id = idFromUri(jsonAt(entry, "uri"));
      if (id && uri.rfind("spotify:track:", 0) == 0) info.positions[*id] = {position, 1};
    }
    info.total = static_cast<std::int64_t>(info.positions.size());
  }
  info.name = textOf(jsonAt(entity, "title"));
  if (!info.name) info.name = textOf(jsonAt(entity, "name"));
  info.artist = textOf(jsonAt(entity, "subtitle"));
  info.cover = largestImage(jsonAt(entity, "visualIdentity", "image"));
  info.date = dateOf(jsonAt(entity, "releaseDate", "isoString"));
  co_return info;
}

Task<AlbumInfo> albumInfo(std::string albumId) {
  // The id is captured by copy, so the lookup does not refer to this call's parameter. No caller's
  // cancel signal reaches it.
  auto lookup = [albumId] { return lookUpAlbum(albumId); };
  co_return co_await CatalogueCaches::current().albums.get(albumId, lookup);
}

bool missing(const std::optional<std::string>& text) {
  return !text || text->empty();
}
bool missing(const std::optional<int>& number) {
  return !number || *number == 0;
}

template <class T>
void fill(std::optional<T>& field, const std::optional<T>& value) {
  // A known value is never overwritten, and an empty text or 0 is never written.
  if (missing(field) && !missing(value)) field = value;
}

Task<void> findAlbumId(Track& track, CancelToken signal) {
  std::string artist = track.artists.empty() ? "" : track.artists.front().name;
  Json answer =
      co_await spotifySearch(trimText(track.title + " " + artist), kAlbumSearchLimit, signal);
  for (const auto& item : listOf(jsonAt(answer, "tracksV2", "items"))) {
    const Json& data = jsonAt(item, "item", "data");
    // Only a hit with the very same track id counts, since other recordings can share title and
    // artist. Without one, albumId stays unset and fillFromAlbum returns at once.
    if (jsonAt(data, "id") != track.id) continue;
    track.albumId = textOf(jsonAt(data, "albumOfTrack", "id"));
    if (!track.albumId) track.albumId = idFromUri(jsonAt(data, "albumOfTrack", "uri"));
    co_return;
  }
}

Task<void> fillFromAlbum(Track& track) {
  if (missing(track.albumId)) co_return;
  // These four fields alone decide whether the album is read; a missing cover or disc number does
  // not trigger a lookup.
  if (!missing(track.trackNumber) && !missing(track.album) && !missing(track.date) &&
      !missing(track.tracksCount)) {
    co_return;
  }
  AlbumInfo info = co_await albumInfo(*track.albumId);
  fill(track.album, info.name);
  fill(track.albumArtist, info.artist);
  if (auto found = info.positions.find(track.id); found != info.positions.end()) {
    fill(track.trackNumber, std::optional<int>(found->second.trackNumber));
    fill(track.discNumber, std::optional<int>(found->second.discNumber));
  }
  fill(track.tracksCount, std::optional<int>(static_cast<int>(info.total)));
  fill(track.date, info.date);
  fill(track.year, yearOf(info.date));
  fill(track.cover, info.cover);
}

}  // namespace

Task<Track> completeSpotifyTrack(Track track, CancelToken signal) {
  if (!track.year && missing(track.date)) {
    // Has its own try block so that failing details still leave the album stage to run.
    try {
      Track details = co_await trackDetails(track.id, signal);
      track.date = details.date;
      track.year = details.year;
      fill(track.cover, details.cover);
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  try {
    if (missing(track.albumId)) co_await findAlbumId(track, signal);
    co_await fillFromAlbum(track);
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
  }
  co_return track;
}

Task<std::map<std::string, std::string>> albumNames(std::vector<std::string> albumIds,
                                                    CancelToken signal) {
  std::set<std::string> distinct(albumIds.begin(), albumIds.end());
  std::vector<std::pair<std::string, Future<AlbumInfo>>> lookups;
  for (const auto& id : distinct) lookups.emplace_back(id, spawn(albumInfo(id)));
  std::map<std::string, std::string> names;
  for (auto& [id, pending] : lookups) {
    // Stands outside the try block, where the handler below would swallow the cancellation.
    signal.throwIfFired();
    try {
      AlbumInfo info = co_await pending.wait();
      if (info.name) names[id] = *info.name;
    } catch (const std::exception&) {
    }
  }
  co_return names;
}

}  // namespace sondrel::catalogue
