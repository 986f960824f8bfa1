#pragma once
// Recognising Spotify links and URIs, and resolving Spotify short links.

#include <optional>
#include <string>

#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

struct SpotifyLink {
  std::string kind;  // "track", "album", "playlist", "artist", "show" or "episode"
  std::string id;    // 22 characters, letter case as written

  bool operator==(const SpotifyLink&) const = default;
};

// The first Spotify URI or web-player link anywhere in the text.
std::optional<SpotifyLink> parseSpotifyLink(const std::string& text);

// Whether the trimmed text is a web address on Spotify's short-link host.
bool isSpotifyShortLink(const std::string& text);

// Follows a short link to the full web-player link it leads to, or nothing.
// A transport failure is passed on.
Task<std::optional<std::string>> resolveSpotifyShortLink(std::string url, CancelToken signal = {});

}  // namespace sondrel::catalogue
