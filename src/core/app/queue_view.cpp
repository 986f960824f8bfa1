#include "core/app/queue_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/runtime/json_text.h"

namespace sondrel::app {
namespace {

// The records of the keys still in the map, in the map's order, so that a
// mirror appending new ones keeps the queue's order.
template <class T>
Json recordsInOrder(const pipeline::InsertionMap<T>& map, const std::set<std::string>& keys) {
  std::vector<std::pair<std::uint64_t, const T*>> found;
  for (const auto& key : keys)
    if (const T* record = map.find(key)) found.emplace_back(map.rank(key), record);
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  Json records = Json::array();
  for (const auto& [rank, record] : found) records.push_back(*record);
  return records;
}

}  // namespace

std::string queueSnapshotText(const pipeline::DownloadQueue& queue) {
  Json batches = Json::array();
  for (const auto& batch : queue.batches()) batches.push_back(*batch);
  Json library(queue.library());
  return "{\"version\":" + std::to_string(queue.getVersion()) +
         ",\"value\":{\"batches\":" + dumpJson(batches) + ",\"items\":" + queue.itemsText() +
         ",\"library\":" + dumpJson(library) + "}}";
}

Json queueDelta(const pipeline::DownloadQueue& queue, const pipeline::QueueChange& change,
                std::uint64_t version) {
  Json library = Json::object();
  for (const auto& id : change.library) {
    auto found = queue.library().find(id);
    library[id] = found == queue.library().end() ? Json(nullptr) : Json(found->second);
  }
  return Json{{"version", version},
              {"base", version - 1},
              {"batches", recordsInOrder(queue.batches(), change.batches)},
              {"items", recordsInOrder(queue.items(), change.items)},
              {"removedBatches", change.removedBatches},
              {"removedItems", change.removedItems},
              {"library", std::move(library)}};
}

}  // namespace sondrel::app
