#pragma once
// Spotify shows and episodes opened from the podcast's public RSS feed: the
// show's name comes from Spotify, the feed from the public podcast directory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

// An episode link's best match needs at least this score.
inline constexpr double kEpisodeMatchThreshold = 60;

// The index of the episode that best matches a Spotify episode's title and
// length, or nothing when no score reaches the threshold.
std::optional<std::size_t> matchEpisode(const std::vector<Track>& episodes,
                                        const std::string& title,
                                        std::optional<std::int64_t> lengthMs);

// kind: "show" or "episode". Throws the Spotify client's errors, HttpError of
// the directory or the feed, or the directory's "not found" message.
Task<CataloguePage> resolvePodcast(std::string kind, std::string id, CancelToken signal = {});

// The podcast of a directory collection id (a podcast page's key), as
// resolvePodcast opens a show.
Task<CataloguePage> openPodcastCollection(std::string collectionId, CancelToken signal = {});

}  // namespace sondrel::catalogue
