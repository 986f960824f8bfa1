#pragma once
// Opening a recognised Spotify link by its kind.

#include "core/catalogue/records.h"
#include "core/catalogue/spotify_links.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

// Whether openSpotifyLink opens links of this kind (shows and episodes are
// the podcast resolver's).
bool isSpotifyPageKind(const std::string& kind);

// The album, playlist, artist or track page the link names.
Task<CataloguePage> openSpotifyLink(SpotifyLink link, CancelToken signal = {});

}  // namespace sondrel::catalogue
