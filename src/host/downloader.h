#pragma once
// Fetches one URL into a file: streamed to a partial file beside the
// destination, resumed by range after a broken transfer, checked against an
// optional SHA-256 digest and only then put in place.

#include <cstdint>
#include <functional>
#include <optional>

#include "core/runtime/task.h"
#include "host/cancels.h"
#include "host/download_transfer.h"
#include "host/host.h"

namespace sondrel {

// Receives `received` and `total` on the app thread.
using ProgressSink = std::function<void(std::int64_t, std::optional<std::int64_t>)>;

// Answers the size of the finished file; throws HostError with the message
// the user sees. Registers `request.id` in `cancels` while it runs.
Task<std::int64_t> downloadFile(DownloadRequest request, Cancels& cancels, ProgressSink onProgress,
                                DownloadSettings settings = {});

}  // namespace sondrel
