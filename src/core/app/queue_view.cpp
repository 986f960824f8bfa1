/*
 * Turns the queue's state into JSON for a follower: the full snapshot as text, the changes as a
 * JSON value. Neither function suspends, so the parts of one answer are read without giving way to
 * other coroutines in between. The snapshot has two paths: without a limit the queue supplies its
 * own item and library text, and with one the chosen batch ids filter batches, items and library
 * entries.
 */
#include "core/app/queue_view.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/runtime/json_text.h"

namespace sondrel::app {
namespace {

// The records of the keys still in the map, in the map's order, so that a
// mirror appending new ones keeps the queue's order.
template <class T>
Json recordsInOrder(const pipeline::InsertionMap<T>& map, const std::set<std::string>& keys) {
  // The set yields keys in text order, so the rank has to decide: "a" at rank 7 and "b" at rank 3
  // come out as b, a. A key no longer in the map is skipped.
  std::vector<std::pair<std::uint64_t, const T*>> found;
  for (const auto& key : keys)
    if (const T* record = map.find(key)) found.emplace_back(map.rank(key), record);
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  Json records = Json::array();
  for (const auto& [rank, record] : found) records.push_back(*record);
  return records;
}

// The ids of the `count` batches the history lists first: newest first, and
// among equal times the earlier in the queue's order.
std::set<std::string> newestBatchIds(const pipeline::DownloadQueue& queue, std::size_t count) {
  std::vector<const pipeline::Batch*> batches;
  for (const auto& batch : queue.batches()) batches.push_back(batch.get());
  // A count above the number of batches would put the middle iterator past the end.
  count = std::min(count, batches.size());
  // Just the first `count` places get sorted; the rest are left in no particular order and are not
  // read below.
  std::partial_sort(batches.begin(), batches.begin() + static_cast<std::ptrdiff_t>(count),
                    batches.end(), [&](const auto* a, const auto* b) {
                      if (a->createdAt != b->createdAt) return a->createdAt > b->createdAt;
                      return queue.batches().rank(a->id) < queue.batches().rank(b->id);
                    });
  std::set<std::string> ids;
  for (std::size_t at = 0; at < count; ++at) ids.insert(batches[at]->id);
  return ids;
}

std::string snapshotText(const pipeline::DownloadQueue& queue, const Json& batches,
                         const std::string& itemsText, const std::string& libraryText) {
  // The items and library arrive as finished JSON text and are joined in as they are, so text that
  // is not valid JSON would break the whole document.
  return "{\"version\":" + std::to_string(queue.getVersion()) +
         ",\"value\":{\"batches\":" + dumpJson(batches) + ",\"items\":" + itemsText +
         ",\"library\":" + libraryText + ",\"pause\":" + dumpJson(pauseJson(queue.pause())) +
         "}}";
}

}  // namespace

std::string queueSnapshotText(const pipeline::DownloadQueue& queue,
                              std::optional<std::size_t> newest) {
  Json batches = Json::array();
  if (!newest) {
    for (const auto& batch : queue.batches()) batches.push_back(*batch);
    return snapshotText(queue, batches, queue.itemsText(), queue.libraryText());
  }
  auto ids = newestBatchIds(queue, *newest);
  // Walking the queue rather than the set keeps the queue's order, as the ids are sorted as text.
  for (const auto& batch : queue.batches())
    if (ids.contains(batch->id)) batches.push_back(*batch);
  Json library = Json::object();
  for (const auto& item : queue.items()) {
    // Entries are keyed by track id, so two items of one track set the same entry twice; a track
    // without a saved file gets none.
    if (!ids.contains(item->batchId)) continue;
    auto saved = queue.library().find(item->track.id);
    if (saved != queue.library().end()) library[saved->first] = saved->second;
  }
  return snapshotText(queue, batches, queue.itemsText(&ids), dumpJson(library));
}

Json queueDelta(const pipeline::DownloadQueue& queue, const pipeline::QueueChange& change,
                std::uint64_t version, std::uint64_t base) {
  Json library = Json::object();
  for (const auto& id : change.library) {
    auto found = queue.library().find(id);
    library[id] = found == queue.library().end() ? Json(nullptr) : Json(found->second);
  }
  Json delta{{"version", version},
             {"base", base},
             {"batches", recordsInOrder(queue.batches(), change.batches)},
             {"items", recordsInOrder(queue.items(), change.items)},
             {"removedBatches", change.removedBatches},
             {"removedItems", change.removedItems},
             {"library", std::move(library)}};
  // Only when the hold moved: a mirror keeps what it has otherwise.
  if (change.pause) delta["pause"] = pauseJson(queue.pause());
  return delta;
}

}  // namespace sondrel::app
