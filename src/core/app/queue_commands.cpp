// The download queue's commands: what the user does to batches and items,
// the whole state for a page that (re)starts following it, and which tracks
// the library holds.

#include <algorithm>

#include "core/app/app_service.h"
#include "core/app/queue_view.h"

namespace sondrel::app {
namespace {

using pipeline::DownloadQueue;

// A command on one batch, answering nothing once the change is saved.
CommandTable::Handler batchCommand(DownloadQueue& queue,
                                   void (DownloadQueue::*operation)(const std::string&)) {
  return [&queue, operation](Json args) -> Task<Json> {
    (queue.*operation)(textArg(args, "batchId"));
    co_await queue.commit();
    co_return nullptr;
  };
}

}  // namespace

void addQueueCommands(AppService& app) {
  DownloadQueue& queue = app.core().queue();
  // Each change is on disk before it is answered: the user takes an answer
  // as done, and a crash right after must not undo it.
  app.handle("enqueue", [&queue](Json args) -> Task<Json> {
    auto counts = co_await queue.enqueue(args.get<pipeline::EnqueueRequest>());
    co_await queue.commit();
    co_return counts;
  });
  app.handle("retry", [&queue](Json args) -> Task<Json> {
    queue.retry(textArg(args, "key"), optionalTextArg(args, "url"));
    co_await queue.commit();
    co_return nullptr;
  });
  app.handle("pick", [&queue](Json args) -> Task<Json> {
    queue.pick(textArg(args, "key"), args["candidate"].get<finder::SourceCandidate>());
    co_await queue.commit();
    co_return nullptr;
  });
  app.handle("retry_failed", batchCommand(queue, &DownloadQueue::retryFailed));
  app.handle("cancel_batch", batchCommand(queue, &DownloadQueue::cancelBatch));
  app.handle("remove_batch", batchCommand(queue, &DownloadQueue::removeBatch));
  app.handle("check_batch", [&queue](Json args) -> Task<Json> {
    co_return co_await queue.checkBatch(textArg(args, "batchId"));
  });
  app.handle("set_keep_in_sync", [&queue](Json args) -> Task<Json> {
    queue.setKeepInSync(textArg(args, "batchId"), args["on"].get<bool>());
    co_return nullptr;
  });
  app.handle("clear_finished", [&queue](Json) -> Task<Json> {
    queue.clearFinished();
    co_await queue.commit();
    co_return nullptr;
  });
  app.handle("resume_queue", [&queue](Json) -> Task<Json> {
    queue.resumeNow();
    co_await queue.commit();
    co_return nullptr;
  });
  app.handle("queue_snapshot", [&queue](Json args) -> Task<std::string> {
    co_await queue.loaded();
    std::optional<std::size_t> newest;
    if (auto count = optionalIntegerArg(args, "newest"))
      newest = static_cast<std::size_t>(std::max<std::int64_t>(*count, 0));
    co_return queueSnapshotText(queue, newest);
  });
  app.handle("in_library", [&queue](Json args) -> Task<Json> {
    auto found =
        co_await queue.inLibrary(textListArg(args, "trackIds"), optionalTextArg(args, "format"));
    co_return Json(found);
  });
}

}  // namespace sondrel::app
