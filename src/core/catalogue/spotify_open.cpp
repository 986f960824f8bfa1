/*
 * Routes a parsed link to the opener for its kind; isSpotifyPageKind accepts exactly the kinds
 * that openSpotifyLink dispatches, so the two have to change together.
 */
#include "core/catalogue/spotify_open.h"

#include <stdexcept>

#include "core/catalogue/spotify_pages.h"

namespace sondrel::catalogue {

bool isSpotifyPageKind(const std::string& kind) {
  return kind == "album" || kind == "playlist" || kind == "artist" || kind == "track";
}

Task<CataloguePage> openSpotifyLink(SpotifyLink link, CancelToken signal) {
  if (link.kind == "album") co_return co_await openAlbum(link.id, signal);
  if (link.kind == "playlist") co_return co_await openPlaylist(link.id, signal);
  if (link.kind == "artist") co_return co_await openArtist(link.id, signal);
  if (link.kind == "track") co_return co_await openTrack(link.id, signal);
  // Reached for "episode" and "show", which parseSpotifyLink can also return.
  throw std::invalid_argument("not a Spotify page kind: " + link.kind);
}

}  // namespace sondrel::catalogue
