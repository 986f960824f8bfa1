// Pasted text through every link recogniser: Spotify links and URIs, Apple
// Music links, and both services' short links.

#include <algorithm>
#include <cctype>

#include "core/catalogue/apple_links.h"
#include "core/catalogue/link_text.h"
#include "core/catalogue/spotify_links.h"
#include "tests/fuzz/fuzz_check.h"

using namespace sondrel::catalogue;
using sondrel::fuzz::require;

// The recognisers run independently on the same text, so one input may pass through several of
// these blocks. Text that none of them accepts still reaches the trimming check at the end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = sondrel::fuzz::textOf(data, size);

  if (auto spotify = parseSpotifyLink(text)) {
    static const std::string kinds[] = {"track", "album", "playlist", "artist", "show", "episode"};
    require(std::find(std::begin(kinds), std::end(kinds), spotify->kind) != std::end(kinds),
            "a Spotify link has a known kind");
    // The lambda takes unsigned char because std::isalnum is undefined for negative values, which
    // a plain char above 127 can have.
    require(
        spotify->id.size() == 22 && std::all_of(spotify->id.begin(), spotify->id.end(),
                                                [](unsigned char c) { return std::isalnum(c); }),
        "a Spotify id is 22 letters and digits");
    // The id has to appear in the text unchanged, so a recogniser that altered its letter case
    // would fail here.
    require(text.find(spotify->id) != std::string::npos, "a Spotify id comes from the text");
  }
  if (auto apple = parseAppleLink(text)) {
    static const std::string kinds[] = {"song", "album", "playlist", "artist"};
    require(std::find(std::begin(kinds), std::end(kinds), apple->kind) != std::end(kinds),
            "an Apple link has a known kind");
    require(isAppleStorefront(apple->storefront), "an Apple link has a known storefront");
    require(!apple->id.empty(), "an Apple link has an id");
  }
  const bool spotifyShort = isSpotifyShortLink(text);
  const bool appleShort = isAppleShortLink(text);
  require(!(spotifyShort && appleShort), "a short link belongs to one service");
  // The short-link tests get the raw text but the address test gets it trimmed, so blanks around a
  // short link are allowed.
  if (spotifyShort || appleShort)
    require(isWebAddress(trimText(text)), "a short link is web address");
  const std::string trimmed = trimText(text);
  // The search demands one unbroken piece: " a b " may become "a b" but not "ab". An empty result
  // is found at position 0, so blank text passes.
  require(trimmed.size() <= text.size() && text.find(trimmed) != std::string::npos,
          "trimming only removes");
  return 0;
}
