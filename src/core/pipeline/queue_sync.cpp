// Keeping a batch in step with its source: what the source lists now is
// compared with what the batch holds; new tracks are queued into the same
// folder, tracks listed no more are marked (and their files perhaps set
// aside), and the batch follows the source's order and title.

#include <algorithm>
#include <map>

#include "core/pipeline/batch_playlist.h"
#include "core/pipeline/download_queue.h"
#include "core/pipeline/naming.h"
#include "core/runtime/clock.h"
#include "core/runtime/path_text.h"

namespace sondrel::pipeline {
namespace {

constexpr const char* kRemovedFolder = "Removed";
constexpr const char* kNoSource = "This download has no source to check.";
constexpr const char* kNothingListed = "The source lists no tracks now; nothing was changed.";
constexpr const char* kGone = "That download is no longer in the history.";

// Each listed track's place: the listing's own, else its position.
std::vector<catalogue::Placement> placesOf(const catalogue::SourceListing& listing) {
  std::vector<catalogue::Placement> places;
  for (std::size_t i = 0; i < listing.tracks.size(); ++i) {
    if (listing.placement && i < listing.placement->size()) {
      places.push_back((*listing.placement)[i]);
    } else {
      int at = static_cast<int>(i);
      places.push_back(catalogue::Placement{at, at + 1, std::nullopt});
    }
  }
  return places;
}

std::string fileNameOf(const std::string& path) {
  auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

void DownloadQueue::setKeepInSync(const std::string& batchId, bool on) {
  Batch* batch = batches_.find(batchId);
  if (!batch) return;
  Change(*this).batch(*batch).keepInSync = on ? std::optional(true) : std::nullopt;
}

Task<SyncReport> DownloadQueue::checkBatch(std::string batchId) {
  co_await loaded_.wait();
  co_return co_await checks_.get(batchId, [this, batchId] { return runCheck(batchId); });
}

Task<SyncReport> DownloadQueue::syncSource(std::string source) {
  co_await loaded_.wait();
  std::optional<std::string> existing;
  for (const auto& batch : batches_)
    if (batch->source == source) existing = batch->id;
  if (existing) {
    setKeepInSync(*existing, true);
    co_return co_await checkBatch(*existing);
  }
  if (!catalogue::isListedSource(source)) throw std::invalid_argument(kNoSource);
  auto alive = alive_;
  catalogue::SourceListing listing = co_await services_.listSource(source, {});
  if (!*alive) throw Cancelled();
  EnqueueRequest request;
  request.source = source;
  request.title = listing.title;
  request.cover = listing.cover;
  request.placement = placesOf(listing);
  request.tracks = std::move(listing.tracks);
  co_await enqueue(request);
  SyncReport report;
  Change change(*this);
  for (const auto& batch : batches_) {
    if (batch->source != source) continue;
    change.batch(*batch).keepInSync = true;
    batch->checkedAt = nowMs();
    report = SyncReport{batch->id, batch->title, static_cast<int>(request.tracks.size()), 0, {}};
  }
  co_return report;
}

Task<SyncReport> DownloadQueue::runCheck(std::string batchId) {
  auto alive = alive_;
  const Batch* before = batches_.find(batchId);
  if (!before) throw std::runtime_error(kGone);
  SyncReport report{batchId, before->title, 0, 0, {}};
  std::optional<std::string> source = before->source;
  catalogue::SourceListing listing;
  if (!source || !catalogue::isListedSource(*source)) {
    report.error = kNoSource;
  } else {
    try {
      listing = co_await services_.listSource(*source, {});
      if (listing.tracks.empty()) report.error = kNothingListed;
    } catch (const std::exception& failure) {
      // The shell's own words for a failure that says nothing.
      report.error =
          *failure.what() ? failure.what() : "Couldn’t reach Spotify. Check your connection.";
    }
  }
  if (!*alive) co_return report;
  Batch* batch = batches_.find(batchId);
  if (!batch) {
    report.error = kGone;
    co_return report;
  }
  std::vector<std::string> newlyRemoved;
  EnqueueRequest request;
  {
    Change change(*this);
    change.batch(*batch).checkedAt = nowMs();
    batch->checkError = report.error;
    if (report.error) co_return report;

    // An artist batch holds its top tracks beside the discography; only what
    // came from the releases (it has a sub-folder) can leave with them.
    bool artist = source->starts_with("artist:");
    bool podcast = source->starts_with("podcast:");
    std::vector<catalogue::Placement> places = placesOf(listing);
    std::map<std::string, std::size_t> listed;
    int after = 0;
    for (std::size_t i = 0; i < listing.tracks.size(); ++i) {
      listed.emplace(listing.tracks[i].id, i);
      after = std::max(after, places[i].order + 1);
    }

    std::set<std::string> held;
    std::optional<std::size_t> firstHeld;
    std::optional<std::string> format;
    for (const QueueItem& copy : batchItems(batchId)) {
      QueueItem& item = *items_.find(copy.key);
      held.insert(item.track.id);
      if (!item.removed) format = item.format;
      auto place = listed.find(item.track.id);
      int index = item.index;
      if (place != listed.end()) {
        if (item.removed) change.item(item).removed.reset();
        index = places[place->second].order;
        firstHeld = std::min(firstHeld.value_or(place->second), place->second);
      } else if (!artist || item.subfolder) {
        if (!item.removed) {
          change.item(item).removed = true;
          newlyRemoved.push_back(item.key);
        }
        // What left the source follows what it still lists, in its old order.
        index = after++;
      }
      if (index != item.index) change.item(item).index = index;
    }
    report.removed = static_cast<int>(newlyRemoved.size());

    request.source = source;
    request.title = listing.title.empty() ? batch->title : listing.title;
    request.cover = listing.cover ? listing.cover : batch->cover;
    request.format = format;
    request.placement.emplace();
    for (std::size_t i = 0; i < listing.tracks.size(); ++i) {
      const catalogue::Track& track = listing.tracks[i];
      // A feed keeps its old episodes: only those above the newest one the
      // batch holds are new.
      if (podcast && firstHeld && i >= *firstHeld) continue;
      if (!held.insert(track.id).second) continue;
      request.tracks.push_back(track);
      request.placement->push_back(places[i]);
    }
    report.added = static_cast<int>(request.tracks.size());
  }
  SettingsView view{settings_.store().get()};
  // Before the batch takes the new title, which writes its playlist file.
  if (request.title != batch->title)
    co_await followTitle(folderOf(*batch, view.downloadDir()), batch->title, request.title);
  if (!*alive) co_return report;
  co_await enqueueTracks(request, true);
  if (!*alive) co_return report;
  batch = batches_.find(batchId);
  if (!batch) co_return report;
  Change(*this).batch(*batch).newCount =
      report.added > 0 ? std::optional(report.added) : std::nullopt;
  report.title = batch->title;
  if (view.moveRemoved() && !newlyRemoved.empty())
    co_await setAside(newlyRemoved, folderOf(*batch, view.downloadDir()));
  if (!*alive) co_return report;
  if (Batch* now = batches_.find(batchId); now && now->done) playlistDue(batchId);
  co_return report;
}

// Files of tracks the source lists no more go into the batch folder's
// "Removed" folder. Only files of this batch's folder move: a file the
// library found in another batch's folder belongs there.
Task<void> DownloadQueue::setAside(std::vector<std::string> keys, std::string folder) {
  auto alive = alive_;
  Host& host = client_.host();
  std::string inside = folder + std::string(paths::sep);
  std::string aside = paths::join({folder, kRemovedFolder});
  for (const std::string& key : keys) {
    QueueItem* item = items_.find(key);
    if (!item || !item->removed || !item->path || !item->path->starts_with(inside)) continue;
    if (item->state != itemState::done && item->state != itemState::skipped) continue;
    std::string from = *item->path;
    bool shared = std::any_of(items_.begin(), items_.end(), [&](const auto& other) {
      return other->key != key && !other->removed && other->path == from;
    });
    if (shared) continue;
    std::string to;
    try {
      if (!co_await host.exists(from)) continue;
      to = co_await uniquePath(host, paths::join({aside, fileNameOf(from)}));
      co_await host.moveFile(from, to);
    } catch (const std::exception&) {
      // It stays where it is; nothing is lost.
      continue;
    }
    if (!*alive) co_return;
    try {
      std::string lyrics = lyricsPath(from);
      if (co_await host.exists(lyrics) && !co_await host.exists(lyricsPath(to)))
        co_await host.moveFile(lyrics, lyricsPath(to));
    } catch (const std::exception&) {
    }
    if (!*alive) co_return;
    if (QueueItem* moved = items_.find(key)) {
      Change change(*this);
      change.item(*moved).path = to;
      if (auto entry = library_.find(moved->track.id);
          entry != library_.end() && entry->second == from) {
        entry->second = to;
        change.library(moved->track.id);
      }
    }
    // queue.json names the file where it is now before anything else moves.
    co_await saveNow();
    if (!*alive) co_return;
  }
}

// A renamed source keeps its folder; its playlist file takes the new name.
Task<void> DownloadQueue::followTitle(std::string folder, std::string oldTitle,
                                      std::string newTitle) {
  Host& host = client_.host();
  std::string from = playlistPath(folder, oldTitle);
  std::string to = playlistPath(folder, newTitle);
  if (from == to) co_return;
  try {
    if (co_await host.exists(from) && !co_await host.exists(to)) co_await host.moveFile(from, to);
  } catch (const std::exception&) {
    // The file under the new name is written all the same.
  }
}

}  // namespace sondrel::pipeline
