/*
 * Runs one endless coroutine that checks the batches marked to keep in sync, round after round. It
 * can outlive the SyncSchedule, so it owns a share of the alive flag and its own token, and tests
 * the flag after waiting before it touches queue_ again.
 */
#include "core/pipeline/sync_schedule.h"

#include <asio/detached.hpp>

#include "core/runtime/app_loop.h"
#include "core/runtime/clock.h"

namespace sondrel::pipeline {

SyncSchedule::~SyncSchedule() {
  *alive_ = false;
  // The flag is cleared first, so a coroutine woken by this cancel already finds it false. The
  // cancel ends a pending sleep at once instead of after up to six hours.
  stop_.cancel();
}

void SyncSchedule::start() {
  asio::co_spawn(AppLoop::current().executor(), rounds(alive_, stop_.token()), asio::detached);
}

Task<void> SyncSchedule::rounds(std::shared_ptr<bool> alive, CancelToken stop) {
  try {
    co_await queue_.loaded();
    while (*alive) {
      // Taken afresh each round: switches change between rounds.
      std::vector<std::string> kept;
      // Ids are collected instead of batch pointers because the queue's list may change during the
      // waits below.
      for (const auto& batch : queue_.batches())
        if (batch->keepInSync.value_or(false)) kept.push_back(batch->id);
      for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) co_await sleep(kSyncGapMs, stop);
        if (!*alive) co_return;
        try {
          co_await queue_.checkBatch(kept[i]);
        } catch (const std::exception&) {
          // A batch removed meanwhile; the others go on.
        }
        if (!*alive) co_return;
      }
      co_await sleep(kSyncEveryMs, stop);
    }
  } catch (const Cancelled&) {
  }
}

}  // namespace sondrel::pipeline
