#pragma once
// Uploads of the track's length from the artist, titled in another script:
// when more than one fits, the ladder refuses to guess between them, and an
// upload that names the artist only by its channel is not taken at all. What
// can still single one out: Spotify's search lists the track under its title
// (the track's other name), or its title reads like the track's across
// scripts. Among uploads that share such evidence the first listed is taken;
// without any, none is. A pick made this way is less sure than one that
// needed no tie broken.

#include <optional>
#include <string>
#include <vector>

#include "core/finder/artist_identity.h"
#include "core/finder/match_guards.h"
#include "core/runtime/task.h"

namespace sondrel::finder {

// The uploads within 2 seconds of the track, among those the guards admitted
// for matching by length, that name an artist in their title or come from
// the artist's own channel.
Candidates namedTwins(const GuardContext& context, const std::vector<std::string>& names,
                      const Candidates& admitted);

// A title's own words as written, what Spotify is asked about: without the
// artists' names (in any script), brackets, quotes and the words that only
// describe an upload.
std::string ownWords(const std::string& title, const std::vector<std::string>& names);

// The twin the evidence singles out, if any; `titles` are the twins' own
// words. Asks Spotify about at most three.
Task<std::optional<SourceCandidate>> brokenTie(TrackView track, Candidates twins,
                                               std::vector<std::string> titles, std::string trackId,
                                               ArtistIds artistIds, SpotifySearch spotify);

}  // namespace sondrel::finder
