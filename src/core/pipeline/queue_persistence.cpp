// The queue's state file and change notices: queue.json is rewritten whole,
// at most once per save delay however many changes arrive.

#include <asio/detached.hpp>

#include "core/pipeline/download_queue.h"
#include "core/pipeline/naming.h"
#include "core/pipeline/video_address.h"
#include "core/runtime/blocking.h"
#include "core/runtime/clock.h"
#include "core/runtime/json_text.h"
#include "core/runtime/path_text.h"

namespace sondrel::pipeline {

DownloadQueue::DownloadQueue(HostClient& client, SettingsStore& settings,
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

namespace {

// Written entry by entry: a long library as JSON values first cost more than
// the rest of the save. Kept until the library changes, since most saves
// follow changes that leave it as it was.
std::string libraryJsonText(const std::map<std::string, std::string>& library) {
  std::string text = "{";
  for (const auto& [id, path] : library) {
    if (text.size() > 1) text += ',';
    appendJsonString(text, id);
    text += ':';
    appendJsonString(text, path);
  }
  return text + "}";
}

}  // namespace

Json DownloadQueue::snapshot() const {
  Json batches = Json::array();
  for (const auto& batch : batches_) batches.push_back(*batch);
  Json items = Json::array();
  for (const auto& item : items_) items.push_back(*item);
  Json library = Json::object();
  for (const auto& [id, path] : library_) library[id] = path;
  Json folders = Json::object();
  for (const auto& [source, name] : folders_) folders[source] = name;
  Json state{{"batches", std::move(batches)},
             {"items", std::move(items)},
             {"library", std::move(library)},
             {"folders", std::move(folders)}};
  if (pause_) state["pause"] = pauseJson(pause_);
  return state;
}

void DownloadQueue::appendItemsText(std::string& out, const std::set<std::string>* batchIds) const {
  out += '[';
  bool first = true;
  for (const auto& item : items_) {
    if (batchIds && !batchIds->contains(item->batchId)) continue;
    if (!first) out += ',';
    first = false;
    auto cached = itemText_.find(item->key);
    if (cached == itemText_.end())
      cached = itemText_.emplace(item->key, dumpJson(Json(*item))).first;
    out += cached->second;
  }
  out += ']';
}

void DownloadQueue::appendLibraryText(std::string& out) const {
  if (!libraryText_) libraryText_ = libraryJsonText(library_);
  out += *libraryText_;
}

std::string DownloadQueue::itemsText(const std::set<std::string>* batchIds) const {
  std::string text;
  appendItemsText(text, batchIds);
  return text;
}

std::string DownloadQueue::libraryText() const {
  std::string text;
  appendLibraryText(text);
  return text;
}

std::string DownloadQueue::snapshotText() const {
  Json batches = Json::array();
  for (const auto& batch : batches_) batches.push_back(*batch);
  std::string text;
  // One buffer the size of the last save, so a long history is not copied
  // again each time it outgrows it.
  text.reserve(lastSnapshotSize_ + lastSnapshotSize_ / 8);
  text += "{\"batches\":";
  text += dumpJson(batches);
  text += ",\"items\":";
  appendItemsText(text);
  text += ",\"library\":";
  appendLibraryText(text);
  text += ",\"folders\":";
  text += dumpJson(Json(folders_));
  if (pause_) {
    text += ",\"pause\":";
    text += dumpJson(pauseJson(pause_));
  }
  text += '}';
  lastSnapshotSize_ = text.size();
  return text;
}

Task<void> DownloadQueue::write(std::string text) {
  auto job = [&]() -> Task<void> {
    if (co_await file_.writeText(std::move(text))) co_return;
    // The whole state is written again a while later, unless a change has
    // already armed a save.
    if (saveArmed_) co_return;
    saveArmed_ = true;
    asio::co_spawn(AppLoop::current().executor(), saveLater(kSaveRetryMs), asio::detached);
  };
  co_await writes_.run(job);
}

Task<void> DownloadQueue::saveLater(std::int64_t delayMs) {
  auto alive = alive_;
  co_await sleep(delayMs);
  if (!*alive || !saveArmed_) co_return;
  saveArmed_ = false;
  co_await write(snapshotText());
}

Task<void> DownloadQueue::saveNow() {
  saveArmed_ = false;
  co_await write(snapshotText());
}

Task<void> DownloadQueue::commit() {
  if (saveArmed_) {
    co_await saveNow();
  } else {
    // The latest change is in a write already under way, or written.
    co_await writes_.run([]() -> Task<void> { co_return; });
  }
}

Task<void> DownloadQueue::flush() {
  co_await commit();
  co_await Future<void>(playlistsWritten_).wait();
}

namespace {

// queue.json as records, read on the worker pool: a long history takes a
// while to read. The text of the library and of each finished item is
// written there too, so that the first save after a start does not build
// all of it on the app thread.
struct RestoredQueue {
  std::map<std::string, std::string> library;
  std::string libraryText;
  std::map<std::string, std::string> folders;
  std::vector<Batch> batches;
  // Those whose batch exists; the unfinished ones set queued again.
  std::vector<QueueItem> items;
  std::unordered_map<std::string, std::string> finishedText;
  std::optional<QueuePause> pause;
};

// queue.json is the user's to edit, or anyone's who can write the data
// folder: a path it names is taken only inside the download folder, and a
// source only when it is a video address. Whatever else it holds is dropped
// as if it had never been saved.
void keepInside(std::optional<std::string>& path, const std::string& downloadDir) {
  if (path && !paths::liesBelow(*path, downloadDir)) path.reset();
}

void trustOnlyOurs(QueueItem& item, const std::string& downloadDir) {
  keepInside(item.path, downloadDir);
  keepInside(item.replaces, downloadDir);
  if (item.subfolder) {
    std::string subfolder = safeSubfolder(*item.subfolder);
    item.subfolder = subfolder.empty() ? std::nullopt : std::optional(subfolder);
  }
  if (item.sourceUrl && !isVideoAddress(*item.sourceUrl)) {
    item.sourceUrl.reset();
    item.matchedBy.reset();
    item.matchConfidence.reset();
  }
}

RestoredQueue readQueue(nlohmann::json state, const std::string& downloadDir) {
  RestoredQueue restored;
  // The file's objects come in key order: each entry goes in at the end.
  auto texts = [](nlohmann::json& object, std::map<std::string, std::string>& into) {
    if (!object.is_object()) return;
    for (auto entry = object.begin(); entry != object.end(); ++entry)
      if (entry->is_string())
        into.emplace_hint(into.end(), entry.key(), std::move(entry->get_ref<std::string&>()));
  };
  texts(state["library"], restored.library);
  std::erase_if(restored.library,
                [&](const auto& entry) { return !paths::liesBelow(entry.second, downloadDir); });
  restored.libraryText = libraryJsonText(restored.library);
  texts(state["folders"], restored.folders);
  // A remembered name is one folder's name, never a path.
  for (auto& [source, name] : restored.folders) name = safeName(name);
  restored.pause = pauseFromJson(Json(state["pause"]));
  std::set<std::string> batchIds;
  for (Batch& batch : catalogue::listFromJson<Batch>(Json(state["batches"]))) {
    if (batch.id.empty()) continue;
    batchIds.insert(batch.id);
    // Without a folder the batch's title names one in the download folder.
    if (!paths::liesBelow(batch.folder, downloadDir)) batch.folder.clear();
    restored.batches.push_back(std::move(batch));
  }
  for (QueueItem& item : catalogue::listFromJson<QueueItem>(Json(state["items"]))) {
    if (item.key.empty() || !batchIds.count(item.batchId)) continue;
    trustOnlyOurs(item, downloadDir);
    if (isTerminal(item.state)) {
      restored.finishedText[item.key] = dumpJson(Json(item));
    } else {
      // A later record of the same key replaces an earlier finished one.
      restored.finishedText.erase(item.key);
      item.state = itemState::queued;
      item.progress = 0;
      item.speed.reset();
    }
    restored.items.push_back(std::move(item));
  }
  return restored;
}

}  // namespace

Task<void> DownloadQueue::restore() {
  nlohmann::json defaults{{"batches", nlohmann::json::array()},
                          {"items", nlohmann::json::array()},
                          {"library", nlohmann::json::object()},
                          {"folders", nlohmann::json::object()}};
  nlohmann::json state = co_await file_.loadPlain(defaults);
  // The number of workers comes from the settings too: they must be in
  // before the first item starts.
  std::string downloadDir = SettingsView{co_await settings_.loadSettings()}.downloadDir();
  RestoredQueue saved = co_await offload([state = std::move(state), downloadDir]() mutable {
    return readQueue(std::move(state), downloadDir);
  });
  library_ = std::move(saved.library);
  libraryText_ = std::move(saved.libraryText);
  folders_ = std::move(saved.folders);
  for (Batch& batch : saved.batches) {
    std::string id = batch.id;
    batches_.add(id, std::move(batch));
  }
  itemText_ = std::move(saved.finishedText);
  lastSnapshotSize_ = libraryText_->size();
  for (const auto& [key, text] : itemText_) lastSnapshotSize_ += text.size();
  std::set<std::string> unfinishedWork;
  for (QueueItem& item : saved.items) {
    if (!isTerminal(item.state)) {
      unfinishedWork.insert(tempName(item.key));
      ready_.push_back(item.key);
    }
    std::string key = item.key;
    items_.add(key, std::move(item));
  }
  co_await removeStaleWork(std::move(unfinishedWork));
  // A hold whose time has passed ended while the app was closed.
  if (saved.pause && !(saved.pause->until && *saved.pause->until <= nowMs()))
    holdQueue(*saved.pause);
  // Listeners that followed the empty queue get everything restored as new.
  QueueChange restored;
  for (const auto& batch : batches_) restored.batches.insert(batch->id);
  for (const auto& item : items_) restored.items.insert(item->key);
  for (const auto& [id, path] : library_) restored.library.insert(id);
  restored.pause = pause_.has_value();
  changes_.set(std::move(restored));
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
      std::string path = paths::join({dirs.temp, name});
      if (!unfinished.count(name) && path != play) co_await host.removePath(path);
    }
  } catch (const std::exception&) {
    // No work folder yet, or one that cannot go: nothing depends on it.
  }
}

}  // namespace sondrel::pipeline
