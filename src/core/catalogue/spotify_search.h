#pragma once
// Spotify catalogue search: the raw search answer for lookups elsewhere
// (album of a track, artist identity) and the search page.

#include <string>

#include "core/catalogue/records.h"
#include "core/runtime/cancel.h"
#include "core/runtime/json.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

// The searchV2 object of Spotify's answer for `text`. Throws SpotifyError.
Task<Json> spotifySearch(std::string text, int limit, CancelToken signal = {});

// The search page for `query` (already trimmed). Throws SpotifyError.
Task<CataloguePage> searchCatalogue(std::string query, CancelToken signal = {});

}  // namespace sondrel::catalogue
