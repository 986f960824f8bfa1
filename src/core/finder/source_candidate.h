#pragma once
// One search result from YouTube Music or YouTube, as the matching rules and
// the manual pick in the downloads view see it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/json.h"

namespace sondrel::finder {

struct SourceCandidate {
  std::string url;  // watch page on the YouTube host
  std::string title;
  std::optional<std::int64_t> duration;  // whole seconds
  std::vector<std::string> artists;      // listed artist or channel names
  std::optional<std::string> album;      // YouTube Music only
  std::optional<std::int64_t> views;
  std::string provider;  // "ytmusic" or "youtube"
  int rank = 0;          // position within its own search's list
  // YouTube Music's mark of explicit lyrics on a song; read for the pick
  // only, never kept.
  bool explicitBadge = false;

  bool operator==(const SourceCandidate&) const = default;
};

void to_json(Json& json, const SourceCandidate& candidate);
// Lenient: missing or mistyped fields give their empty value.
void from_json(const Json& json, SourceCandidate& candidate);

}  // namespace sondrel::finder
