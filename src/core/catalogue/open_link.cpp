#include "core/catalogue/open_link.h"

#include "core/catalogue/apple_links.h"
#include "core/catalogue/apple_music.h"
#include "core/catalogue/link_text.h"
#include "core/catalogue/podcast_resolver.h"
#include "core/catalogue/spotify_links.h"
#include "core/catalogue/spotify_open.h"
#include "core/catalogue/spotify_search.h"

namespace sondrel::catalogue {

Task<CataloguePage> openLink(std::string text, CancelToken signal) {
  text = trimText(text);
  // A short link that leads nowhere known goes on as itself and ends as an
  // unsupported web address.
  if (isSpotifyShortLink(text)) {
    if (auto resolved = co_await resolveSpotifyShortLink(text, signal)) text = *resolved;
  }
  if (isAppleShortLink(text)) {
    if (auto resolved = co_await resolveAppleShortLink(text, signal)) text = *resolved;
  }
  // Apple first: its links never read as Spotify ones, but Spotify's
  // recogniser searches anywhere in the text.
  if (auto apple = parseAppleLink(text)) co_return co_await openApplePage(*apple);
  if (auto spotify = parseSpotifyLink(text)) {
    if (isSpotifyPageKind(spotify->kind)) co_return co_await openSpotifyLink(*spotify, signal);
    co_return co_await resolvePodcast(spotify->kind, spotify->id, signal);
  }
  if (isWebAddress(text)) throw UnsupportedLinkError();
  co_return co_await searchCatalogue(text, signal);
}

}  // namespace sondrel::catalogue
