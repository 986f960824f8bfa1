#include "core/pipeline/engine_run.h"

#include "core/pipeline/download_error.h"
#include "core/pipeline/engine_output.h"
#include "core/pipeline/video_address.h"
#include "core/runtime/future.h"

namespace sondrel::pipeline {

Task<std::string> runEngine(EngineManager& engines, HostClient& client, std::string url,
                            std::string folder, std::string format, EngineProgress onProgress,
                            CancelToken cancel, std::string purpose,
                            std::optional<std::string> cookiesFrom) {
  // The queue refuses such addresses already; one read from an edited
  // queue.json still never reaches the engine.
  if (auto refused = refusedVideoAddress(url)) throw DownloadError(*refused, "unknown");
  // A cancel stops the wait for tools being installed; the install goes on.
  EngineTools tools;
  try {
    tools = co_await unlessCancelled(engines.ensureTools(), cancel);
  } catch (const Cancelled&) {
    throw DownloadError::of("cancelled");
  }
  auto args = engineArguments(url, folder, format, tools.qjs, cookiesFrom);
  std::optional<std::string> file;
  LineCallback onLine = [&file, onProgress](const std::string& line) {
    if (auto progress = parseProgressLine(line)) {
      if (onProgress) onProgress(progress->percent, progress->speed);
    } else if (auto path = parseFileLine(line)) {
      file = std::move(*path);
    }
  };
  // The host is told of a cancel only for a run it has begun: a cancelled
  // one must not begin.
  if (cancel.fired()) throw DownloadError::of("cancelled");
  auto result = co_await client.run(tools.ytdlp, args, onLine, cancel, purpose);
  // A stopped run is cancelled whatever it printed while dying.
  if (result.killed || cancel.fired()) throw DownloadError::of("cancelled");
  // The engine's own words for a full disk ("[Errno 28] No space left on
  // device") say neither which disk nor that it is full of our files.
  if (result.code != 0 && result.stderrText.find("No space left on device") != std::string::npos)
    throw DownloadError("No space left on " + folder, "unknown");
  if (result.code != 0) throw classifyFailure(result.stderrText);
  if (!file) throw DownloadError::of("missing_file");
  // The engine's word is not enough: only a file of its own in the folder it
  // was given counts, never one a link or a path leads elsewhere.
  auto inside = co_await client.host().fileInside(*file, folder);
  if (!inside) throw DownloadError::of("missing_file");
  co_return *inside;
}

}  // namespace sondrel::pipeline
