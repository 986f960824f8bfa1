// Each finished batch's playlist file, rewritten whenever the batch finishes
// again (a retry, a pick, a new enqueue); one file at a time.

#include <asio/detached.hpp>

#include "core/pipeline/batch_playlist.h"
#include "core/pipeline/download_queue.h"

namespace sondrel::pipeline {

void DownloadQueue::playlistDue(const std::string& batchId) {
  playlistsDue_.insert(batchId);
  if (!playlistsWritten_.settled()) return;
  playlistsWritten_ = Future<void>();
  asio::co_spawn(AppLoop::current().executor(), writePlaylists(), asio::detached);
}

Task<void> DownloadQueue::writePlaylists() {
  auto alive = alive_;
  Future<void> written = playlistsWritten_;
  Host& host = client_.host();
  while (*alive && !playlistsDue_.empty()) {
    std::string batchId = *playlistsDue_.begin();
    playlistsDue_.erase(playlistsDue_.begin());
    SettingsView view{settings_.store().get()};
    const Batch* batch = batches_.find(batchId);
    if (!view.playlistFiles() || !batch || !keepsPlaylist(*batch)) continue;
    std::string folder = folderOf(*batch, view.downloadDir());
    std::optional<std::string> text = playlistText(folder, batchItems(batchId));
    if (!text) continue;
    try {
      co_await host.writeText(playlistPath(folder, batch->title), std::move(*text));
    } catch (const std::exception&) {
      // The audio files are what matters; the next finish writes it again.
    }
  }
  written.resolve();
}

}  // namespace sondrel::pipeline
