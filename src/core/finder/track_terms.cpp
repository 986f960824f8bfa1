/*
 * Reduces a catalogue track to the values matching compares, leaving out empty artist names and
 * ids.
 */
#include "core/finder/track_terms.h"

namespace sondrel::finder {

TrackTerms termsOf(const catalogue::Track& track) {
  TrackTerms terms{.title = track.title};
  for (const auto& artist : track.artists) {
    if (!artist.name.empty()) terms.artists.push_back(artist.name);
    if (artist.id && !artist.id->empty()) terms.artistIds.insert(*artist.id);
  }
  // Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2, and anything under 500 ms ends
  // as 0, the unknown value.
  if (track.durationMs && *track.durationMs > 0) terms.duration = (*track.durationMs + 500) / 1000;
  return terms;
}

}  // namespace sondrel::finder
