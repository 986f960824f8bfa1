#pragma once
// Audio fetched for playing a track that has no saved file: found and run
// through the engine like a download, but into the "play" temporary folder
// and without encoding. Fetched files are remembered for the process's life
// so replays are instant and the queue can take a played file over.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/host_client/host_client.h"
#include "core/pipeline/pipeline_services.h"
#include "core/runtime/future.h"

namespace sondrel::pipeline {

struct PlayFile {
  std::string path;
  std::string sourceUrl;
};

class PlayCache {
 public:
  PlayCache(HostClient& client, PipelineServices services);

  // Callers asking for a track whose fetch runs share that fetch.
  Task<PlayFile> fetchForPlay(catalogue::Track track);
  // The fetched file of the track, only while it still exists.
  Task<std::optional<PlayFile>> cachedPlayFile(std::string trackId);
  // Whether `path` is the file of a fetch that succeeded.
  bool fetchedFile(const std::string& path) const;
  // Cancels every running fetch whose track is not in `trackIds`.
  void keepFetches(const std::set<std::string>& trackIds);
  // A 30-second preview address, or none; never fails.
  Task<std::optional<std::string>> previewUrl(catalogue::Track track);
  // Removes the play folder with its contents; errors are ignored.
  Task<void> clearPlayFolder();
  // The folder played files are fetched into, inside the host's temporary folder.
  Task<std::string> playFolder();

 private:
  struct Running {
    Future<PlayFile> result;
    CancelSource cancel;
    std::uint64_t run = 0;
  };
  Task<PlayFile> fetch(catalogue::Track track, CancelToken cancel);
  // One fetch, leaving the in-flight map when it ends.
  Task<void> fetchInto(catalogue::Track track, CancelToken cancel, std::uint64_t run,
                       Future<PlayFile> result);

  HostClient& client_;
  PipelineServices services_;
  std::map<std::string, PlayFile> fetched_;
  std::map<std::string, Running> running_;
  std::uint64_t runs_ = 0;
};

}  // namespace sondrel::pipeline
