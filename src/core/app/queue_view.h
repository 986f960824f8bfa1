#pragma once
// The download queue as the page follows it: a snapshot of the whole state
// with its version, and per version only what changed, so that a progress
// tick costs the same whatever the length of the history.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/pipeline/download_queue.h"
#include "core/runtime/json.h"

namespace sondrel::app {

// {version, value: {batches, items, library}} as compact JSON text, lists in
// the queue's order. The items come from the queue's text of each, so a long
// history is not turned into values again on every request. With `newest`,
// only the newest batches (the history's first rows), their items and the
// library entries of their tracks: a first answer that a long history does
// not slow down.
std::string queueSnapshotText(const pipeline::DownloadQueue& queue,
                              std::optional<std::size_t> newest = std::nullopt);

// {version, base, batches, items, removedBatches, removedItems, library}:
// the records changed or added, the ids and keys removed, and the library
// entries set (a path) or gone (null), for the changes after `base` up to
// `version`. Records are sent as they are now, so the delta applies on top
// of any version from `base` to `version`.
Json queueDelta(const pipeline::DownloadQueue& queue, const pipeline::QueueChange& change,
                std::uint64_t version, std::uint64_t base);

}  // namespace sondrel::app
