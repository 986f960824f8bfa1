/*
 * Gets a playable file for a track and remembers it by track id. A request joins the track's
 * running fetch if there is one; otherwise it starts a detached fetch that looks in the cache,
 * finds a source, runs the engine and settles a shared future. Two maps carry the state: one for
 * running fetches, one for files that were fetched successfully.
 */
#include "core/pipeline/play_cache.h"

#include "core/pipeline/engine_output.h"
#include "core/pipeline/naming.h"
#include "core/runtime/path_text.h"

namespace sondrel::pipeline {

PlayCache::PlayCache(HostClient& client, PipelineServices services)
    : client_(client), services_(std::move(services)) {}

Task<std::string> PlayCache::playFolder() {
  Dirs dirs = co_await client_.host().dirs();
  co_return paths::join({dirs.temp, "play"});
}

Task<PlayFile> PlayCache::fetchForPlay(catalogue::Track track) {
  auto found = running_.find(track.id);
  if (found != running_.end()) {
    Future<PlayFile> shared = found->second.result;
    co_return co_await shared.wait();
  }
  // Recorded before it starts: a fetch answered from the cache may end at once.
  Running running{Future<PlayFile>(), CancelSource(), ++runs_};
  running_.emplace(track.id, running);
  asio::co_spawn(AppLoop::current().executor(),
                 fetchInto(track, running.cancel.token(), running.run, running.result),
                 asio::detached);
  co_return co_await running.result.wait();
}

// Runs detached, so an exception is caught here and handed to the waiting callers through the
// future.
Task<void> PlayCache::fetchInto(catalogue::Track track, CancelToken cancel, std::uint64_t run,
                                Future<PlayFile> result) {
  std::string id = track.id;
  std::exception_ptr error;
  PlayFile file;
  try {
    file = co_await fetch(std::move(track), cancel);
  } catch (...) {
    error = std::current_exception();
  }
  // The entry goes before the future settles, so a caller that resumes and asks again starts
  // afresh instead of finding an ended fetch. The run number keeps a fetch from erasing an entry
  // that is not its own.
  auto found = running_.find(id);
  if (found != running_.end() && found->second.run == run) running_.erase(found);
  if (error) {
    result.reject(error);
  } else {
    result.resolve(file);
  }
}

Task<PlayFile> PlayCache::fetch(catalogue::Track track, CancelToken cancel) {
  if (auto cached = co_await cachedPlayFile(track.id)) co_return *cached;
  finder::SourceMatch match = co_await services_.findSource(track, cancel);
  if (!match.ok) throw std::runtime_error(match.message);
  std::string play = co_await playFolder();
  std::string folder = paths::join({play, tempName(track.id)});
  std::string path =
      co_await services_.runEngine(match.url, folder, kAudioFormat, {}, cancel, "play");
  PlayFile file{path, match.url};
  // Recorded only after the engine run succeeded; a failed or cancelled fetch that throws leaves
  // no entry, so the next request tries again.
  fetched_[track.id] = file;
  co_return file;
}

Task<std::optional<PlayFile>> PlayCache::cachedPlayFile(std::string trackId) {
  auto found = fetched_.find(trackId);
  if (found == fetched_.end()) co_return std::nullopt;
  PlayFile file = found->second;
  // Still a file of ours: not gone, and not a link put in its place.
  if (!co_await client_.host().fileInside(file.path, co_await playFolder())) co_return std::nullopt;
  co_return file;
}

bool PlayCache::fetchedFile(const std::string& path) const {
  for (const auto& [id, file] : fetched_)
    if (file.path == path) return true;
  return false;
}

// Only signals the fetches; fetchInto takes each entry out when its fetch ends, so the map is not
// altered during this loop.
void PlayCache::keepFetches(const std::set<std::string>& trackIds) {
  for (auto& [id, running] : running_) {
    if (!trackIds.count(id)) running.cancel.cancel();
  }
}

Task<std::optional<std::string>> PlayCache::previewUrl(catalogue::Track track) {
  if (track.preview && !track.preview->empty()) co_return track.preview;
  // Ids starting with "apple:" go to the Apple lookup, every other id to the Spotify one.
  const PreviewLookup& lookup =
      track.id.rfind("apple:", 0) == 0 ? services_.applePreview : services_.spotifyPreview;
  if (!lookup) co_return std::nullopt;
  try {
    co_return co_await lookup(std::move(track));
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// The remembered files stay listed; cachedPlayFile checks the disk on each use and so stops
// answering with removed ones.
Task<void> PlayCache::clearPlayFolder() {
  std::string play = co_await playFolder();
  try {
    co_await client_.host().removePath(play);
  } catch (const std::exception&) {
  }
}

}  // namespace sondrel::pipeline
