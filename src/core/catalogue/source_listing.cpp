/*
 * Turns a page key back into a full, current track list. parseKey splits the key and so decides
 * the route that listSource takes. Apple Music and podcast pages are used with the tracks they
 * open with, an artist goes through discography gathering, and other albums and playlists go
 * through wholeList, which follows the next offsets after the first slice.
 */
#include "core/catalogue/source_listing.h"

#include <set>
#include <stdexcept>

#include "core/catalogue/apple_links.h"
#include "core/catalogue/apple_music.h"
#include "core/catalogue/catalogue_caches.h"
#include "core/catalogue/discography.h"
#include "core/catalogue/podcast_resolver.h"
#include "core/catalogue/spotify_mapping.h"
#include "core/catalogue/spotify_pages.h"

namespace sondrel::catalogue {
namespace {

struct Key {
  std::string kind;
  std::string id;
  std::string storefront;  // Apple Music only
  bool apple = false;
};

// "album:42" gives kind "album" and id "42"; "apple:album:us:42" gives kind "album", storefront
// "us" and id "42". Only the leading colons split the key, so an id keeps any later ones.
std::optional<Key> parseKey(const std::string& key) {
  auto colon = key.find(':');
  if (colon == std::string::npos || colon + 1 >= key.size()) return std::nullopt;
  std::string first = key.substr(0, colon);
  std::string rest = key.substr(colon + 1);
  if (first == "album" || first == "playlist" || first == "artist" || first == "podcast")
    return Key{first, rest, "", false};
  if (first != "apple") return std::nullopt;
  auto second = rest.find(':');
  if (second == std::string::npos) return std::nullopt;
  std::string kind = rest.substr(0, second);
  auto third = rest.find(':', second + 1);
  if ((kind != "album" && kind != "playlist") || third == std::string::npos) return std::nullopt;
  return Key{kind, rest.substr(third + 1), rest.substr(second + 1, third - second - 1), true};
}

// The first slice came with the page; the rest follow until the list ends.
template <class Fetch>
Task<std::vector<Track>> wholeList(CataloguePage page, Fetch fetch, CancelToken signal) {
  std::vector<Track> tracks = std::move(page.tracks);
  std::set<std::string> known;
  // Ids from the first slice count as known, so a track that turns up again in a later slice is
  // skipped. Repeats inside the first slice itself stay.
  for (const Track& track : tracks) known.insert(track.id);
  Track context;
  context.album = page.title;
  context.albumId = page.id;
  context.albumArtist = page.subtitle;
  context.cover = page.image;
  context.year = page.year;
  if (page.total) context.tracksCount = static_cast<int>(*page.total);
  std::optional<std::int64_t> offset = page.nextOffset;
  while (offset) {
    ListSlice<Track> slice = co_await fetch(*page.id, *offset, signal);
    for (Track& track : slice.items) {
      if (!known.insert(track.id).second) continue;
      // Album tracks of later slices take the album's details from the page. Playlist tracks are
      // left alone, since the page's title and cover describe the playlist and not their albums.
      if (page.kind == "album") spotify::layOver(track, context, true);
      tracks.push_back(std::move(track));
    }
    // A next offset that does not move on would never end the list.
    offset = slice.next && *slice.next > *offset ? slice.next : std::nullopt;
  }
  co_return tracks;
}

SourceListing listingOf(CataloguePage page) {
  return SourceListing{page.title, page.image, std::move(page.tracks), std::nullopt};
}

}  // namespace

bool isListedSource(const std::string& key) {
  return parseKey(key).has_value();
}

// The source is taken by value because the coroutine can outlive the caller's string.
Task<SourceListing> listSource(std::string source, CancelToken signal) {
  auto key = parseKey(source);
  if (!key) throw std::invalid_argument("This download has no source to check.");
  if (key->apple) {
    // The page as it is now, not as it was first opened in this run.
    CatalogueCaches::current().applePages.forget(key->kind + ":" + key->storefront + ":" + key->id);
    co_return listingOf(co_await openApplePage(AppleLink{key->kind, key->storefront, key->id}));
  }
  if (key->kind == "podcast") co_return listingOf(co_await openPodcastCollection(key->id, signal));
  if (key->kind == "artist") {
    CataloguePage page = co_await openArtist(key->id, signal);
    SourceListing listing{page.title, page.avatar ? page.avatar : page.image, {}, {}};
    // Set even when the artist has no tracks, which tells an artist's listing from a plain one.
    // Each pass below adds one track and one placement, so the same index in both lists belongs
    // together.
    listing.placement.emplace();
    for (PlacedTrack& placed : co_await gatherDiscography(key->id, page.title, signal)) {
      listing.tracks.push_back(std::move(placed.track));
      listing.placement->push_back(placed.placement);
    }
    co_return listing;
  }
  CataloguePage page = key->kind == "album" ? co_await openAlbum(key->id, signal)
                                            : co_await openPlaylist(key->id, signal);
  // wholeList reads the id for each further slice, so a page opened without one takes it from the
  // key.
  if (!page.id) page.id = key->id;
  auto fetch = [album = key->kind == "album"](std::string id, std::int64_t offset,
                                              CancelToken cancel) {
    return album ? albumTracks(std::move(id), offset, 100, std::move(cancel))
                 : playlistTracks(std::move(id), offset, 100, std::move(cancel));
  };
  std::vector<Track> tracks = co_await wholeList(page, fetch, signal);
  co_return SourceListing{page.title, page.image, std::move(tracks), std::nullopt};
}

}  // namespace sondrel::catalogue
