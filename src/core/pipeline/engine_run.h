#pragma once
// One run of the download engine: a video address becomes "source.<ext>" in
// a folder, with progress, or a classified DownloadError.

#include <functional>
#include <optional>
#include <string>

#include "core/host_client/host_client.h"
#include "core/pipeline/engine_manager.h"

namespace sondrel::pipeline {

using EngineProgress = std::function<void(double percent, std::optional<std::string> speed)>;

// Answers the resolved path of the fetched file, a regular file inside
// `folder`; a file line naming anything else counts as no file. Fails with
// DownloadError, or
// with the error of ensureTools (the engine's or the runtime's) or of the tool
// runner as they are.
Task<std::string> runEngine(EngineManager& engines, HostClient& client, std::string url,
                            std::string folder, std::string format, EngineProgress onProgress,
                            CancelToken cancel, std::string purpose = "download",
                            std::optional<std::string> cookiesFrom = std::nullopt);

}  // namespace sondrel::pipeline
