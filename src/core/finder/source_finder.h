#pragma once
// Which video holds a track's recording: a fixed ladder of strategies, from
// a YouTube Music song that names the artist down to the one upload of the
// right length whose title names an artist Spotify knows by another name.

#include <functional>
#include <string>

#include "core/catalogue/records.h"
#include "core/finder/artist_identity.h"
#include "core/finder/source_match.h"
#include "core/finder/track_terms.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::finder {

using SiteSearch = std::function<Task<Candidates>(std::string query, CancelToken cancel)>;

// The outside services findSource asks; tests put their own in.
struct FinderServices {
  SiteSearch youTubeMusic;
  SiteSearch youTube;
  SpotifySearch spotify;

  static FinderServices live();
};

// The refusals added on top of the ladder (match_guards.h). Every caller
// runs with them; turning them off is only for measuring what they change.
enum class Guards { on, off };

// Never throws but for the error of a search that `cancel` interrupted.
Task<SourceMatch> findSource(catalogue::Track track, CancelToken cancel = {},
                             FinderServices services = FinderServices::live(),
                             Guards guards = Guards::on);

}  // namespace sondrel::finder
