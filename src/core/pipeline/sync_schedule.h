#pragma once
// Batches that keep in sync are checked when the app starts and every six
// hours while it runs, one after another with a pause between, so that a
// dozen playlists do not reach the services all at once. App thread only.

#include <cstdint>
#include <memory>

#include "core/pipeline/download_queue.h"

namespace sondrel::pipeline {

inline constexpr std::int64_t kSyncEveryMs = 6LL * 60 * 60 * 1000;
inline constexpr std::int64_t kSyncGapMs = 30'000;

class SyncSchedule {
 public:
  explicit SyncSchedule(DownloadQueue& queue) : queue_(queue) {}
  ~SyncSchedule();
  SyncSchedule(const SyncSchedule&) = delete;
  SyncSchedule& operator=(const SyncSchedule&) = delete;

  // Starts the rounds on the app loop: the first once the queue is loaded.
  void start();

 private:
  Task<void> rounds(std::shared_ptr<bool> alive, CancelToken stop);

  DownloadQueue& queue_;
  CancelSource stop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sondrel::pipeline
