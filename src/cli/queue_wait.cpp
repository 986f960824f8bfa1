/*
 * Polls the queue every 200 ms, suspended in between, until its batches are all done and it is no
 * longer busy.
 */
#include "cli/queue_wait.h"

#include "core/runtime/clock.h"

namespace sondrel::cli {
namespace {

constexpr std::int64_t kPollMs = 200;

bool settled(const pipeline::DownloadQueue& queue) {
  for (const auto& batch : queue.batches())
    if (!batch->done) return false;
  // With no batches, this alone decides.
  return !queue.busy();
}

}  // namespace

Task<void> untilSettled(const pipeline::DownloadQueue& queue) {
  while (!settled(queue)) co_await sleep(kPollMs);
}

}  // namespace sondrel::cli
