#pragma once
// Waiting in a command for the download queue to finish what it was given.

#include "core/pipeline/download_queue.h"

namespace sondrel::cli {

// Until every batch is done and no item is being worked on.
Task<void> untilSettled(const pipeline::DownloadQueue& queue);

}  // namespace sondrel::cli
