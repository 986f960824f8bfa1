#include "core/pipeline/engine_run.h"

#include "core/pipeline/download_error.h"
#include "core/pipeline/engine_output.h"

namespace sondrel::pipeline {

Task<std::string> runEngine(EngineManager& engines, bridge::HostClient& client, std::string url,
                            std::string folder, std::string format, EngineProgress onProgress,
                            CancelToken cancel, std::string purpose) {
  auto tools = co_await engines.ensureTools();
  auto args = engineArguments(url, folder, format, tools.qjs);
  std::optional<std::string> file;
  bridge::LineCallback onLine = [&file, onProgress](const std::string& line) {
    if (auto progress = parseProgressLine(line)) {
      if (onProgress) onProgress(progress->percent, progress->speed);
    } else if (auto path = parseFileLine(line)) {
      file = std::move(*path);
    }
  };
  auto result = co_await client.run(tools.ytdlp, args, onLine, cancel, purpose);
  // A stopped run is cancelled whatever it printed while dying.
  if (result.killed || cancel.fired()) throw DownloadError::of("cancelled");
  if (result.code != 0) throw classifyFailure(result.stderrText);
  if (!file) throw DownloadError::of("missing_file");
  co_return *file;
}

}  // namespace sondrel::pipeline
