#pragma once
// A batch's playlist file: extended M3U of its saved files in batch order,
// beside them in the batch folder, so any player opens the album or
// playlist as a whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pipeline/queue_records.h"

namespace sondrel::pipeline {

// A single song's batch gets none: a playlist of one file helps nobody.
bool keepsPlaylist(const Batch& batch);

// "<folder>/<cleaned title>.m3u8".
std::string playlistPath(const std::string& folder, const std::string& title);

// `to` as reached from the folder `from`, both absolute; `to` unchanged when
// the two share no root (another drive).
std::string relativePath(std::string_view from, std::string_view to);

// The playlist of the items' saved files, in the order given, with paths
// relative to `folder`, leaving out what the source no longer lists; none
// when no item has a saved file.
std::optional<std::string> playlistText(const std::string& folder,
                                        const std::vector<QueueItem>& items);

}  // namespace sondrel::pipeline
