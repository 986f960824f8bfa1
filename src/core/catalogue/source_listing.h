#pragma once
// A download batch's source opened again from its page key: everything it
// lists now, in its order, for keeping a folder in step with it.

#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

struct SourceListing {
  std::string title;
  std::optional<std::string> cover;
  std::vector<Track> tracks;
  // Where each track goes (an artist's releases); none for a plain list.
  std::optional<std::vector<Placement>> placement;
};

// Whether a page key names a source that can change: albums, playlists,
// artists and podcasts (Apple Music's albums and playlists too).
bool isListedSource(const std::string& key);

// Fails with the service's error, or std::invalid_argument for a key that
// isListedSource refuses.
Task<SourceListing> listSource(std::string key, CancelToken signal = {});

}  // namespace sondrel::catalogue
