#pragma once
// Confirming that a name seen on a video site (a native-script name, a
// channel name) belongs to one of the track's Spotify artists, by asking
// Spotify's search who that name is.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/runtime/cancel.h"
#include "core/runtime/json.h"
#include "core/runtime/task.h"

namespace sondrel::finder {

// Spotify's search answer (the searchV2 object) for a text and a limit.
using SpotifySearch = std::function<Task<Json>(std::string text, int limit)>;
SpotifySearch catalogueSearch();

using ArtistIds = std::set<std::string>;

// Whose name it is: ours when Spotify lists an artist with one of
// `artistIds` for it (when it lists artists of exactly that name, only they
// count), someone else's when it lists only others, unknown when nobody.
enum class Identity { ours, someoneElse, unknown };
Task<Identity> artistIdentity(std::string name, ArtistIds artistIds, SpotifySearch search);
Task<bool> isArtistIdentity(std::string name, ArtistIds artistIds, SpotifySearch search);

// The names, in order, that are confirmed; all checks run at once and a
// check that fails counts as no.
Task<std::vector<std::string>> confirmAliases(std::vector<std::string> names, ArtistIds artistIds,
                                              SpotifySearch search);

}  // namespace sondrel::finder
