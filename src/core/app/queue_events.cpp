/*
 * Merges queue changes into one pending record and publishes it on the hub as a delta. changed()
 * either sends directly or starts a coroutine that sleeps out the rest of the window and then
 * sends. While that one waits, armed_ keeps a second from starting and further changes just join
 * the record.
 */
#include "core/app/queue_events.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "core/app/queue_view.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/clock.h"

namespace sondrel::app {

// Starting one window back lets the first change go out without waiting.
QueueEvents::QueueEvents(const pipeline::DownloadQueue& queue, EventHub& hub, std::int64_t gatherMs)
    : queue_(queue), hub_(hub), gatherMs_(gatherMs), lastSent_(nowMs() - gatherMs) {}

QueueEvents::~QueueEvents() {
  *alive_ = false;
}

void QueueEvents::changed(const pipeline::QueueChange& change, std::uint64_t version) {
  if (!gathering_) {
    gathering_ = true;
    // The delta applies on the state before its first change: gathering versions 8 to 10 gives
    // base 7 and version 10.
    base_ = version - 1;
  }
  version_ = version;
  gathered_.batches.insert(change.batches.begin(), change.batches.end());
  gathered_.items.insert(change.items.begin(), change.items.end());
  gathered_.removedBatches.insert(change.removedBatches.begin(), change.removedBatches.end());
  gathered_.removedItems.insert(change.removedItems.begin(), change.removedItems.end());
  gathered_.library.insert(change.library.begin(), change.library.end());
  gathered_.pause = gathered_.pause || change.pause;
  if (armed_) return;
  // With a 250 ms window and the last send 100 ms ago, wait is 150.
  auto wait = lastSent_ + gatherMs_ - nowMs();
  if (wait <= 0) return send();
  armed_ = true;
  asio::co_spawn(AppLoop::current().executor(), sendLater(wait), asio::detached);
}

Task<void> QueueEvents::sendLater(std::int64_t waitMs) {
  // The frame holds its own share of the flag, since the object may be destroyed during the sleep;
  // no member may be touched before the check.
  auto alive = alive_;
  co_await sleep(waitMs);
  if (!*alive) co_return;
  armed_ = false;
  send();
}

void QueueEvents::send() {
  lastSent_ = nowMs();
  gathering_ = false;
  // What came back within the window is sent as it is now, not as removed.
  std::erase_if(gathered_.removedBatches,
                [this](const std::string& id) { return queue_.batches().find(id); });
  std::erase_if(gathered_.removedItems,
                [this](const std::string& key) { return queue_.items().find(key); });
  hub_.publish("queue", queueDelta(queue_, gathered_, version_, base_));
  gathered_ = {};
}

}  // namespace sondrel::app
