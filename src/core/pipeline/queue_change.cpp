// How the queue's records change: each change marks what it touched, and
// the outermost one open reports it to the views and arms the save.

#include <asio/detached.hpp>

#include "core/pipeline/download_queue.h"

namespace sondrel::pipeline {

DownloadQueue::Change::~Change() {
  if (--queue_.openChanges_ == 0) queue_.changed();
}

QueueItem& DownloadQueue::Change::item(QueueItem& item) {
  queue_.pending_.items.insert(item.key);
  queue_.itemText_.erase(item.key);
  return item;
}

Batch& DownloadQueue::Change::batch(Batch& batch) {
  queue_.pending_.batches.insert(batch.id);
  return batch;
}

void DownloadQueue::Change::library(const std::string& trackId) {
  queue_.libraryText_.reset();
  queue_.pending_.library.insert(trackId);
}

void DownloadQueue::Change::removeItem(const std::string& key) {
  queue_.itemText_.erase(key);
  queue_.pending_.items.erase(key);
  queue_.pending_.removedItems.insert(key);
}

void DownloadQueue::Change::removeBatch(const std::string& batchId) {
  queue_.pending_.batches.erase(batchId);
  queue_.pending_.removedBatches.insert(batchId);
}

void DownloadQueue::changed() {
  QueueChange change = std::move(pending_);
  pending_ = {};
  // A run of a removed batch still touches its item on the way out; the
  // views must not get it back.
  std::erase_if(change.items, [this](const std::string& key) { return !items_.find(key); });
  std::erase_if(change.batches, [this](const std::string& id) { return !batches_.find(id); });
  bool nothing = change.items.empty() && change.batches.empty() && change.removedItems.empty() &&
                 change.removedBatches.empty() && change.library.empty() && !change.pause;
  // Versions count what the views can see; a change that shows nothing keeps it.
  if (!nothing) changes_.set(std::move(change));
  if (saveArmed_) return;
  // The snapshot of a long history is built once per delay, not per change.
  saveArmed_ = true;
  asio::co_spawn(AppLoop::current().executor(), saveLater(kQueueSaveDelayMs), asio::detached);
}

}  // namespace sondrel::pipeline
