#pragma once
// Apple Music songs, albums and playlists, read from Apple Music's public
// web pages without an account. Opened pages are kept for the life of the
// app (in the catalogue caches); a failed opening is forgotten so that the
// next try fetches again.

#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue/apple_links.h"
#include "core/catalogue/records.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

// The page for the link. Concurrent opens of one page share one request.
// Throws with a message for the user.
Task<CataloguePage> openApplePage(AppleLink link);

// The page built from an item page's HTML as fetched for the link.
CataloguePage parseApplePage(const AppleLink& link, std::string_view html);

// Fills the album fields the track lacks from its album's page; never fails.
Task<Track> completeAppleTrack(Track track);

// The preview recording of "apple:<storefront>:<song id>", or nothing.
Task<std::optional<std::string>> applePreview(std::string trackId);

}  // namespace sondrel::catalogue
