// The queue's state file and change notices: queue.json is rewritten whole,
// at most once per save delay however many changes arrive.

#include <asio/detached.hpp>

#include "core/bridge/path_text.h"
#include "core/pipeline/download_queue.h"
#include "core/pipeline/naming.h"
#include "core/runtime/clock.h"
#include "core/runtime/json_text.h"

namespace sondrel::pipeline {

DownloadQueue::DownloadQueue(bridge::HostClient& client, SettingsStore& settings,
                             media::TrackEncoder& encoder, PlayCache& playCache,
                             PipelineServices services)
    : client_(client),
      settings_(settings),
      encoder_(encoder),
      playCache_(playCache),
      services_(std::move(services)),
      file_(client.host(), "queue.json") {
  playlistsWritten_.resolve();
}

DownloadQueue::~DownloadQueue() {
  *alive_ = false;
  for (auto& [key, cancel] : active_) cancel.cancel();
}

Json DownloadQueue::snapshot() const {
  Json batches = Json::array();
  for (const auto& batch : batches_) batches.push_back(*batch);
  Json items = Json::array();
  for (const auto& item : items_) items.push_back(*item);
  Json library = Json::object();
  for (const auto& [id, path] : library_) library[id] = path;
  Json folders = Json::object();
  for (const auto& [source, name] : folders_) folders[source] = name;
  return Json{{"batches", std::move(batches)},
              {"items", std::move(items)},
              {"library", std::move(library)},
              {"folders", std::move(folders)}};
}

void DownloadQueue::changed() {
  QueueChange change = std::move(pending_);
  pending_ = {};
  // A run of a removed batch still touches its item on the way out; the
  // views must not get it back.
  std::erase_if(change.items, [this](const std::string& key) { return !items_.find(key); });
  std::erase_if(change.batches, [this](const std::string& id) { return !batches_.find(id); });
  bool nothing = change.items.empty() && change.batches.empty() && change.removedItems.empty() &&
                 change.removedBatches.empty() && change.library.empty();
  // Versions count what the views can see; a change that shows nothing keeps it.
  if (!nothing) changes_.set(std::move(change));
  if (saveArmed_) return;
  // The snapshot of a long history is built once per delay, not per change.
  saveArmed_ = true;
  asio::co_spawn(AppLoop::current().executor(), saveLater(), asio::detached);
}

std::string DownloadQueue::itemsText() const {
  std::string text = "[";
  for (const auto& item : items_) {
    if (text.size() > 1) text += ',';
    auto cached = itemText_.find(item->key);
    if (cached == itemText_.end())
      cached = itemText_.emplace(item->key, dumpJson(Json(*item))).first;
    text += cached->second;
  }
  return text + "]";
}

std::string DownloadQueue::snapshotText() const {
  Json batches = Json::array();
  for (const auto& batch : batches_) batches.push_back(*batch);
  Json library(library_);
  Json folders(folders_);
  return "{\"batches\":" + dumpJson(batches) + ",\"items\":" + itemsText() +
         ",\"library\":" + dumpJson(library) + ",\"folders\":" + dumpJson(folders) + "}";
}

Task<void> DownloadQueue::write(std::string text) {
  auto job = [&]() -> Task<void> {
    try {
      co_await client_.host().writeText(co_await file_.path(), text);
    } catch (const std::exception&) {
      // The next save writes the whole state again.
    }
  };
  co_await writes_.run(job);
}

Task<void> DownloadQueue::saveLater() {
  auto alive = alive_;
  co_await sleep(kQueueSaveDelayMs);
  if (!*alive || !saveArmed_) co_return;
  saveArmed_ = false;
  co_await write(snapshotText());
}

Task<void> DownloadQueue::saveNow() {
  saveArmed_ = false;
  co_await write(snapshotText());
}

Task<void> DownloadQueue::flush() {
  std::string text;
  if (saveArmed_) {
    saveArmed_ = false;
    text = snapshotText();
  }
  if (text.empty()) {
    co_await writes_.run([]() -> Task<void> { co_return; });
  } else {
    co_await write(std::move(text));
  }
  co_await Future<void>(playlistsWritten_).wait();
}

Task<void> DownloadQueue::restore() {
  Json defaults{{"batches", Json::array()},
                {"items", Json::array()},
                {"library", Json::object()},
                {"folders", Json::object()}};
  Json state = co_await file_.load(defaults);
  auto texts = [](const Json& object, std::map<std::string, std::string>& into) {
    if (!object.is_object()) return;
    for (const auto& [key, value] : object.items())
      if (value.is_string()) into[key] = value.get<std::string>();
  };
  texts(state["library"], library_);
  texts(state["folders"], folders_);
  for (const Batch& batch : catalogue::listFromJson<Batch>(state["batches"])) {
    if (!batch.id.empty()) batches_.add(batch.id, batch);
  }
  std::set<std::string> unfinishedWork;
  for (QueueItem item : catalogue::listFromJson<QueueItem>(state["items"])) {
    if (item.key.empty() || !batches_.find(item.batchId)) continue;
    if (!isTerminal(item.state)) {
      unfinishedWork.insert(tempName(item.key));
      item.state = itemState::queued;
      item.progress = 0;
      item.speed.reset();
      ready_.push_back(item.key);
    }
    std::string key = item.key;
    items_.add(key, std::move(item));
  }
  co_await removeStaleWork(std::move(unfinishedWork));
  // Listeners that followed the empty queue get everything restored as new.
  QueueChange restored;
  for (const auto& batch : batches_) restored.batches.insert(batch->id);
  for (const auto& item : items_) restored.items.insert(item->key);
  for (const auto& [id, path] : library_) restored.library.insert(id);
  changes_.set(std::move(restored));
  // The number of workers comes from the settings: they must be in before
  // the first item starts.
  co_await settings_.loadSettings();
  pump();
  loaded_.resolve();
}

// A process that dies during a run leaves the item's work folder behind,
// and the item may be finished or not even recorded yet. Every work folder
// goes but those of the unfinished items, which keep their partial
// downloads for the engine to resume, and the playback cache's.
Task<void> DownloadQueue::removeStaleWork(std::set<std::string> unfinished) {
  Host& host = client_.host();
  try {
    Dirs dirs = co_await host.dirs();
    std::string play = co_await playCache_.playFolder();
    for (const std::string& name : co_await host.listDir(dirs.temp)) {
      std::string path = bridge::join({dirs.temp, name});
      if (!unfinished.count(name) && path != play) co_await host.removePath(path);
    }
  } catch (const std::exception&) {
    // No work folder yet, or one that cannot go: nothing depends on it.
  }
}

}  // namespace sondrel::pipeline
