// What the user does to queued work (retry, pick, cancel, remove) and what
// the views read from the queue.

#include <algorithm>

#include "core/pipeline/download_queue.h"
#include "core/pipeline/naming.h"
#include "core/pipeline/video_address.h"
#include "core/runtime/path_text.h"

namespace sondrel::pipeline {

// A bad address is refused before anything changes. Without an address only an ended item is
// retried; with one, a waiting or running item is also switched to the new source.
void DownloadQueue::retry(const std::string& key, std::optional<std::string> url) {
  if (url) requireVideoAddress(*url);
  QueueItem* item = items_.find(key);
  if (!item || (!isTerminal(item->state) && !url)) return;
  {
    Change change(*this);
    // A finished track is downloaded again over its own file, not beside it.
    if ((item->state == itemState::done || item->state == itemState::skipped) && item->path)
      change.item(*item).replaces = item->path;
    // A run on the old source ends without placing its file; the new one
    // starts once it has.
    if (auto running = active_.find(key); running != active_.end()) running->second.cancel();
    // The block around this closes the change before pump runs, so the requeued state is recorded
    // before new work starts.
    requeue(*item, Match::keep, url, "picked");
    if (Batch* batch = batches_.find(item->batchId)) change.batch(*batch).done = false;
  }
  pump();
}

// Puts an item back to waiting with its errors and attempts cleared. A given address replaces the
// source and records who chose it. Without one, Match::keep leaves the source alone, while
// Match::anew drops it along with the candidates, unless the user picked it: matchedBy "picked"
// survives, "given" does not.
void DownloadQueue::requeue(QueueItem& item, Match match, const std::optional<std::string>& url,
                            const char* chosenBy) {
  Change change(*this);
  mark(change.item(item), itemState::queued);
  item.error.reset();
  item.failureClass.reset();
  item.attempts = 0;
  if (match == Match::anew) item.candidates.reset();
  if (url) {
    item.sourceUrl = url;
    item.matchedBy = chosenBy;
    item.matchConfidence.reset();
  } else if (match == Match::anew && item.matchedBy != "picked") {
    item.sourceUrl.reset();
    item.matchedBy.reset();
    item.matchConfidence.reset();
  }
  ready_.push_back(item.key);
}

void DownloadQueue::retryFailed(const std::string& batchId) {
  // batchItems returns copies, so retry can change the queue while this loop runs.
  for (const QueueItem& item : batchItems(batchId)) {
    if (item.state == itemState::failed || item.state == itemState::cancelled) retry(item.key);
  }
}

// Signals running downloads, marks every unfinished item cancelled, and takes the batch's keys off
// the ready list before settling. Items that already ended keep their state.
void DownloadQueue::cancelBatch(const std::string& batchId) {
  Batch* batch = batches_.find(batchId);
  if (!batch) return;
  Change change(*this);
  change.batch(*batch).cancelled = true;
  for (const auto& item : items_) {
    if (item->batchId != batchId) continue;
    if (auto found = active_.find(item->key); found != active_.end()) found->second.cancel();
    if (!isTerminal(item->state)) {
      mark(*item, itemState::cancelled);
    }
  }
  // The ":" belongs to the prefix so that batch "ab" does not also match the keys of batch "abc".
  std::string prefix = batchId + ":";
  std::erase_if(ready_, [&](const std::string& key) { return key.rfind(prefix, 0) == 0; });
  settle(batchId);
}

void DownloadQueue::removeBatch(const std::string& batchId) {
  if (!batches_.find(batchId)) return;
  // Cancelling first stops the runs and clears the ready list, so no key there points to an item
  // erased below.
  cancelBatch(batchId);
  Change change(*this);
  // Keys are gathered first because erasing from items_ while walking it would break the loop.
  std::vector<std::string> keys;
  for (const auto& item : items_)
    if (item->batchId == batchId) keys.push_back(item->key);
  for (const std::string& key : keys) {
    items_.erase(key);
    change.removeItem(key);
  }
  batches_.erase(batchId);
  change.removeBatch(batchId);
}

void DownloadQueue::clearFinished() {
  // Ids are copied out first: removeBatch erases from batches_, and the id passed to it must
  // outlive the batch record.
  std::vector<std::string> finished;
  for (const auto& batch : batches_)
    if (batch->done) finished.push_back(batch->id);
  for (const std::string& id : finished) removeBatch(id);
}

bool DownloadQueue::busy() const {
  return std::any_of(items_.begin(), items_.end(),
                     [](const auto& item) { return !isTerminal(item->state); });
}

std::vector<QueueItem> DownloadQueue::batchItems(const std::string& batchId) const {
  std::vector<QueueItem> list;
  for (const auto& item : items_)
    if (item->batchId == batchId) list.push_back(*item);
  // Items with equal indexes keep their order in the queue.
  std::stable_sort(list.begin(), list.end(),
                   [](const QueueItem& a, const QueueItem& b) { return a.index < b.index; });
  return list;
}

// Picks the track's item from the most recently dated batch: with batches dated 100, 300 and 200,
// the one at 300. On a tie the item met first stays; an item whose batch is not found counts as
// dated 0.
std::optional<QueueItem> DownloadQueue::latestFor(const std::string& trackId) const {
  const QueueItem* latest = nullptr;
  std::int64_t latestAt = 0;
  for (const auto& item : items_) {
    if (item->track.id != trackId) continue;
    const Batch* batch = batches_.find(item->batchId);
    std::int64_t at = batch ? batch->createdAt : 0;
    if (!latest || at > latestAt) {
      latest = item.get();
      latestAt = at;
    }
  }
  if (!latest) return std::nullopt;
  return *latest;
}

// An item with exactly this path wins, whatever its track; only when none has it does the track's
// latest item decide.
std::optional<std::string> DownloadQueue::batchOfTrack(const std::string& trackId,
                                                       std::optional<std::string> path) const {
  if (path) {
    for (const auto& item : items_)
      if (item->path == path) return item->batchId;
  }
  if (auto latest = latestFor(trackId)) return latest->batchId;
  return std::nullopt;
}

// A batch without a recorded folder gets one derived from its cleaned title, with no numbering
// against other folders.
std::string DownloadQueue::folderOf(const Batch& batch, const std::string& downloadDir) const {
  if (!batch.folder.empty()) return batch.folder;
  return paths::join({downloadDir, safeName(batch.title)});
}

}  // namespace sondrel::pipeline
