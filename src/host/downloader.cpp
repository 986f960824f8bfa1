/*
 * Runs a download as a coroutine: blocking steps go to workers through offload(), while the waits
 * and decisions stay on the coroutine's executor. The body collects in a ".part" file over as many
 * requests as allowed, and that file is renamed to the destination only after it is closed and any
 * digest matches. Each failure after the job is registered leads to one cleanup path at the end,
 * which deletes the partial file and rethrows.
 */
#include "host/downloader.h"

#include <algorithm>
#include <asio/post.hpp>
#include <memory>

#include "core/runtime/blocking.h"
#include "core/runtime/cancel.h"
#include "core/runtime/clock.h"
#include "host/native_file.h"

namespace sondrel {
namespace {

void prepare(const std::string& dest, const std::string& part) {
  native::createParents(dest);
  // A download never resumes what an earlier run left behind.
  native::removeFileQuietly(part);
}

// Blanks around the expected digest and letter case are ignored. An expected value of blanks alone
// becomes empty and matches no digest.
bool sameDigest(std::string actual, const std::string& expected) {
  const char* space = " \t\r\n\f\v";
  auto first = expected.find_first_not_of(space);
  std::string wanted = first == std::string::npos
                           ? std::string()
                           : expected.substr(first, expected.find_last_not_of(space) - first + 1);
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return text;
  };
  return lower(std::move(actual)) == lower(std::move(wanted));
}

}  // namespace

Task<std::int64_t> downloadFile(DownloadRequest request, Cancels& cancels, ProgressSink onProgress,
                                DownloadSettings settings) {
  auto dest = request.dest;
  auto part = dest + ".part";
  if (request.maxBytes) settings.maxBytes = request.maxBytes;
  co_await offload([dest, part] { prepare(dest, part); });

  // Registered after prepare(), whose exceptions bypass the cleanup below.
  auto receiver = cancels.registerJob(request.id);
  auto executor = co_await asio::this_coro::executor;
  // Only a fired signal stops the download; a dropped one is no longer
  // asked. The waits between requests end early on it too.
  CancelSource stopWaits;
  const JobSignal* signal = &receiver.signal();
  // The cancel is posted, so stopWaits is triggered on the coroutine's executor whichever thread
  // ends the signal.
  receiver.signal().onEnd([executor, stopWaits, signal] {
    if (signal->fired()) asio::post(executor, [stopWaits]() mutable { stopWaits.cancel(); });
  });

  TransferProgress progress = [executor, onProgress](std::int64_t received,
                                                     std::optional<std::int64_t> total) {
    asio::post(executor, [onProgress, received, total] { onProgress(received, total); });
  };
  // Each offloaded step holds its own share, so the transfer lives as long as work runs on it.
  auto transfer = std::make_shared<DownloadTransfer>(request.url, request.headers, settings,
                                                     receiver.signal(), std::move(progress));

  // co_await is not allowed inside a catch block, so the exception is kept here and the cleanup
  // runs after the handler. `stopped` below likewise carries the cancel out of its handler.
  std::exception_ptr failure;
  try {
    co_await offload([transfer, part] { transfer->open(part); });
    for (int attempt = 1;; ++attempt) {
      auto outcome = co_await offload([transfer] { return transfer->request(); });
      if (outcome.end == RequestEnd::complete) break;
      if (outcome.end == RequestEnd::cancelled) throw HostError("cancelled");
      // With six requests allowed, the waits below are 2000, 4000, 6000, 8000 and 10000; the sixth
      // failure throws without waiting.
      if (outcome.end == RequestEnd::fail || attempt >= settings.maxRequests)
        throw HostError(outcome.message);
      bool stopped = false;
      try {
        co_await sleep(2000 * attempt, stopWaits.token());
      } catch (const Cancelled&) {
        stopped = true;
      }
      if (stopped) throw HostError("cancelled");
    }
    // If a later step throws, the cleanup unregisters the same receiver again, so unregisterJob
    // has to accept a repeated call.
    cancels.unregisterJob(request.id, receiver);
    // Closing comes before the rename, so data that cannot be flushed fails the download while the
    // old destination is still in place.
    co_await offload([transfer] { transfer->close(); });
    if (request.sha256 && !sameDigest(transfer->hexDigest(), *request.sha256))
      throw HostError("checksum mismatch for " + request.url);
    co_await offload([part, dest] { native::renameReplacing(part, dest); });
    auto size = transfer->received();
    // Progress is throttled and may have stopped short of the end; this last report shows the full
    // size, even if the server never gave one.
    onProgress(size, size);
    co_return size;
  } catch (...) {
    failure = std::current_exception();
  }
  cancels.unregisterJob(request.id, receiver);
  co_await offload([transfer, part] {
    transfer->discard();
    native::removeFileQuietly(part);
  });
  std::rethrow_exception(failure);
}

}  // namespace sondrel
