// Adding tracks to the queue: one batch per page, one item per track, with
// what the library already holds skipped.

#include <algorithm>
#include <random>

#include "core/finder/unicode_text.h"
#include "core/pipeline/download_queue.h"
#include "core/pipeline/naming.h"
#include "core/pipeline/video_address.h"
#include "core/runtime/clock.h"
#include "core/runtime/path_text.h"

namespace sondrel::pipeline {
namespace {

// Takes the lowest digit first and puts each further one in front: 71 gives "z" (35), then "1", so
// "1z". The loop body runs at least once, so 0 gives "0" rather than an empty text.
std::string base36(std::uint64_t value) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 36]);
    value /= 36;
  } while (value > 0);
  return text;
}

// Folder names differ only in case on the user's disks: compare them so.
std::string lowerCase(const std::string& text) {
  return finder::lowerText(text);
}

}  // namespace

// Joins the time in milliseconds with a random number below 36^5, which is at most five digits and
// not padded. The id holds only digits and lower-case letters, so the ":" that follows it in item
// keys marks its end without doubt.
std::string DownloadQueue::newBatchId() {
  static std::mt19937_64 random{std::random_device{}()};
  std::string suffix = base36(random() % (36ull * 36 * 36 * 36));
  return base36(static_cast<std::uint64_t>(nowMs())) + suffix;
}

// A source keeps the folder name it first got, even when its title changes later, so later
// additions land beside the earlier files. A new name is numbered until it differs from every
// recorded one regardless of case: with "mix" recorded, the title "Mix" gives "Mix (2)". Without a
// source the name is free at that moment but not recorded.
std::string DownloadQueue::folderName(const std::optional<std::string>& source,
                                      const std::string& title) {
  bool keyed = source && !source->empty();
  if (keyed) {
    if (auto found = folders_.find(*source); found != folders_.end()) return found->second;
  }
  std::string base = safeName(title);
  std::set<std::string> taken;
  for (const auto& [key, name] : folders_) taken.insert(lowerCase(name));
  std::string name = base;
  for (int n = 2; taken.count(lowerCase(name)); ++n) name = base + " (" + std::to_string(n) + ")";
  if (keyed) folders_[*source] = name;
  return name;
}

// Answers which of the tracks have a library file that still exists, in the wanted format if one
// is given. It waits for the stored queue first, since the library is empty or partial before
// that.
Task<std::set<std::string>> DownloadQueue::inLibrary(std::vector<std::string> trackIds,
                                                     std::optional<std::string> format) {
  co_await loaded_.wait();
  std::string ending = format ? "." + *format : "";
  std::vector<std::pair<std::string, Future<bool>>> checks;
  for (const std::string& id : trackIds) {
    auto found = library_.find(id);
    if (found == library_.end()) continue;
    const std::string& path = found->second;
    // The length test comes first so the subtraction cannot wrap below zero. With format "mp3" a
    // path ending in ".m4a" is passed over; with no format the ending is empty and every path
    // fits.
    if (path.size() < ending.size() ||
        path.compare(path.size() - ending.size(), ending.size(), ending))
      continue;
    // All checks are started before the first is awaited, so a long list does not wait for one
    // file after another.
    checks.emplace_back(id, spawn(client_.host().exists(path)));
  }
  std::set<std::string> have;
  for (auto& [id, check] : checks) {
    try {
      // A check that fails leaves the track out, so it is downloaded rather than wrongly skipped.
      if (co_await check.wait()) have.insert(id);
    } catch (const std::exception&) {
    }
  }
  co_return have;
}

Task<EnqueueCounts> DownloadQueue::enqueue(EnqueueRequest request) {
  return enqueueTracks(std::move(request), false);
}

// Does all its waiting first (stored queue, settings, library files) and then changes the records
// in addTracks, which never suspends, so no other task sees a half-added batch. pump comes last,
// when the new keys are ready.
Task<EnqueueCounts> DownloadQueue::enqueueTracks(EnqueueRequest request, bool keepPlace) {
  // Refused whole, before anything changes.
  for (const auto& [id, url] : request.sources) requireVideoAddress(url);
  co_await loaded_.wait();
  Settings settings = co_await settings_.loadSettings();
  SettingsView view{settings};
  std::string format = request.format.value_or(view.format());
  if (format.empty()) format = "mp3";

  std::set<std::string> have;
  // With force the set stays empty, so even tracks the library holds are queued.
  if (!request.force) {
    std::vector<std::string> ids;
    for (const auto& track : request.tracks) ids.push_back(track.id);
    have = co_await inLibrary(ids, format);
  }

  EnqueueCounts counts = addTracks(request, have, format, view.downloadDir(), keepPlace);
  pump();
  co_return counts;
}

// Reuses the batch of the same source or creates one, then merges the tracks into it. The change
// opened here stays open to the end, so those opened inside requeue nest in it and the views get
// one report for the whole request.
EnqueueCounts DownloadQueue::addTracks(const EnqueueRequest& request,
                                       const std::set<std::string>& have, const std::string& format,
                                       const std::string& downloadDir, bool keepPlace) {
  Change change(*this);
  EnqueueCounts counts;
  Batch* batch = nullptr;
  if (request.source) {
    for (const auto& entry : batches_)
      if (entry->source == request.source) batch = entry.get();
  }
  std::optional<std::string> cover = request.cover;
  for (const auto& track : request.tracks) {
    if (cover) break;
    if (track.cover && !track.cover->empty()) cover = track.cover;
  }
  std::string folder = paths::join({downloadDir, folderName(request.source, request.title)});
  std::int64_t now = nowMs();
  if (batch) {
    batch->title = request.title;
    if (cover) batch->cover = cover;
    // A check of the source adds to the batch where it stands in the history.
    if (!keepPlace) batch->createdAt = now;
    batch->cancelled = false;
    batch->folder = folder;
  } else {
    Batch created;
    created.id = newBatchId();
    created.source = request.source;
    created.title = request.title;
    created.cover = cover;
    created.createdAt = now;
    created.folder = folder;
    batch = &batches_.add(created.id, created);
  }
  change.batch(*batch);

  int next = 0;
  std::string prefix = batch->id + ":";
  // New items continue after the highest index in the batch: with indexes 0 to 4 present, the next
  // is 5.
  for (const auto& item : items_)
    if (item->batchId == batch->id) next = std::max(next, item->index + 1);

  std::set<std::string> met;
  for (std::size_t i = 0; i < request.tracks.size(); ++i) {
    const catalogue::Track& track = request.tracks[i];
    std::string key = prefix + track.id;
    // A track listed twice in one request is taken once, at its first place.
    if (!met.insert(key).second) continue;
    auto given = request.sources.find(track.id);
    std::optional<std::string> givenUrl;
    if (given != request.sources.end()) givenUrl = given->second;
    bool had = have.count(track.id) != 0;

    if (QueueItem* item = items_.find(key)) {
      // An item still waiting or running is left as it is and counted neither as queued nor as
      // skipped.
      if (!isTerminal(item->state)) continue;
      bool finished = item->state == itemState::done || item->state == itemState::skipped;
      if (finished && had) {
        ++counts.skipped;
        continue;
      }
      // Only a file this item downloaded itself is marked for replacement; a skipped item's path
      // belongs to the library and is not.
      item->replaces = item->state == itemState::done ? item->path : std::nullopt;
      item->track = track;
      item->format = format;
      requeue(*item, Match::anew, givenUrl, "given");
      ++counts.queued;
      continue;
    }

    QueueItem item;
    item.key = key;
    item.batchId = batch->id;
    item.track = track;
    // Placements match tracks by position in the request, so i also advances over repeated tracks;
    // tracks beyond the end of the list get the next running index instead.
    if (request.placement && i < request.placement->size()) {
      const catalogue::Placement& place = (*request.placement)[i];
      item.index = place.order;
      item.number = place.number;
      if (place.subfolder) {
        std::string subfolder = safeSubfolder(*place.subfolder);
        if (!subfolder.empty()) item.subfolder = subfolder;
      }
    } else {
      item.index = next++;
    }
    item.format = format;
    if (had) {
      // A track the library holds still gets an item, already complete and pointing at the
      // library's file, but its key never enters the ready list.
      item.state = itemState::skipped;
      item.progress = 100;
      item.path = library_[track.id];
      ++counts.skipped;
    } else {
      ++counts.queued;
      ready_.push_back(key);
    }
    if (givenUrl) {
      item.sourceUrl = givenUrl;
      item.matchedBy = "given";
    }
    change.item(items_.add(key, std::move(item)));
  }
  settle(batch->id);
  // Nothing left to download: the batch is finished again, perhaps with
  // files the library already had added to it.
  if (batch->done) playlistDue(batch->id);
  return counts;
}

}  // namespace sondrel::pipeline
