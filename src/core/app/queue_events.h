#pragma once
// The queue's changes as `queue` events. Downloads report progress many
// times a second between them; the page would read, apply and draw each
// report. So the first change after a quiet while goes out at once, and
// later ones are gathered and sent as one event per gathering window.

#include <cstdint>
#include <memory>

#include "core/app/event_hub.h"
#include "core/pipeline/download_queue.h"
#include "core/runtime/task.h"

namespace sondrel::app {

class QueueEvents {
 public:
  static constexpr std::int64_t kGatherMs = 250;

  QueueEvents(const pipeline::DownloadQueue& queue, EventHub& hub,
              std::int64_t gatherMs = kGatherMs);
  ~QueueEvents();
  QueueEvents(const QueueEvents&) = delete;
  QueueEvents& operator=(const QueueEvents&) = delete;

  // Called on the app thread with each change of the queue.
  void changed(const pipeline::QueueChange& change, std::uint64_t version);

 private:
  Task<void> sendLater(std::int64_t waitMs);
  void send();

  const pipeline::DownloadQueue& queue_;
  EventHub& hub_;
  std::int64_t gatherMs_;
  pipeline::QueueChange gathered_;
  // The version the gathered changes apply on, and the newest of them.
  std::uint64_t base_ = 0;
  std::uint64_t version_ = 0;
  bool gathering_ = false;
  bool armed_ = false;
  std::int64_t lastSent_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sondrel::app
